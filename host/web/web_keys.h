// The browser's keys, as KeyboardEvent.code names them by position, on the emulated keyboard.
#pragma once

#include "pc/model/emulated_pc.h"

struct DomKey {
  const char* code;  // KeyboardEvent.code
  Key key;
};

// Every code the page passes on, in a fixed order: the page refers to a key by its index here.
constexpr int kMaxDomKeys = 128;
extern const DomKey kDomKeys[];
extern const int kDomKeyCount;  // at most kMaxDomKeys

// The index of `code` in kDomKeys, or -1 for keys a PC/AT keyboard does not have.
int DomKeyIndex(const char* code);
