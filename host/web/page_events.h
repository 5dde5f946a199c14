// What the page's listeners queue for the program, one number per event. page.js builds the
// same numbers: kind << 16 | flags << 12 | index.
#pragma once

#include <cstdint>

enum class PageEventKind : uint8_t {
  kKeyDown = 1,  // index: the key's place in kDomKeys
  kKeyUp = 2,
  kReleaseAll = 3,   // the page lost the focus or was hidden: every held key goes up
  kPointerDown = 4,  // index: kPointerPicture or kPointerEscKey, each holding Esc
  kPointerUp = 5,
};

constexpr int kPageEventCtrl = 1;  // flag: a Ctrl key was down with the key

constexpr int kPointerPicture = 0;  // press and hold on the picture
constexpr int kPointerEscKey = 1;   // the Esc key under the picture
constexpr int kPointerCount = 2;

struct PageEvent {
  PageEventKind kind;
  int flags;
  int index;
};

constexpr PageEvent DecodePageEvent(int32_t number) {
  return {static_cast<PageEventKind>((number >> 16) & 0xF), (number >> 12) & 0xF, number & 0xFFF};
}
