// The keyboard model: scan codes, port 60h, typematic repeat and the BIOS keyboard buffer.
#include "pc/model/keyboard.h"

#include <cstring>

#include "pc/model/clock.h"

namespace {

// Turns timed key presses and releases into scan codes, and those into keys in a BIOS ring buffer.
// ScheduleKeyEvent queues host events in time order; RunDueKeyboardEvents merges them with the
// typematic repeats and passes each key's bytes, from ScanCodesFor, through Send to port 60h and
// the interrupt handler. The handler tracks prefixes and shift states, translates make codes and
// stores the result for BiosTakeKey. All state lives in the caller's KeyboardState, and both queue
// functions end by giving the clock the next due time.
struct KeyInfo {
  const char* name;
  uint8_t make;
  bool extended;
};

// Indexed by Key. Names are those of the key scripts.
// Laid out by hand: by keyboard row.
// clang-format off
constexpr KeyInfo kKeys[] = {
    {"none", 0x00, false},
    {"esc", 0x01, false}, {"1", 0x02, false}, {"2", 0x03, false}, {"3", 0x04, false},
    {"4", 0x05, false}, {"5", 0x06, false}, {"6", 0x07, false}, {"7", 0x08, false},
    {"8", 0x09, false}, {"9", 0x0A, false}, {"0", 0x0B, false}, {"minus", 0x0C, false},
    {"equals", 0x0D, false}, {"backspace", 0x0E, false},
    {"tab", 0x0F, false}, {"q", 0x10, false}, {"w", 0x11, false}, {"e", 0x12, false},
    {"r", 0x13, false}, {"t", 0x14, false}, {"y", 0x15, false}, {"u", 0x16, false},
    {"i", 0x17, false}, {"o", 0x18, false}, {"p", 0x19, false}, {"lbracket", 0x1A, false},
    {"rbracket", 0x1B, false}, {"enter", 0x1C, false},
    {"lctrl", 0x1D, false}, {"a", 0x1E, false}, {"s", 0x1F, false}, {"d", 0x20, false},
    {"f", 0x21, false}, {"g", 0x22, false}, {"h", 0x23, false}, {"j", 0x24, false},
    {"k", 0x25, false}, {"l", 0x26, false}, {"semicolon", 0x27, false},
    {"apostrophe", 0x28, false}, {"grave", 0x29, false},
    {"lshift", 0x2A, false}, {"backslash", 0x2B, false}, {"z", 0x2C, false}, {"x", 0x2D, false},
    {"c", 0x2E, false}, {"v", 0x2F, false}, {"b", 0x30, false}, {"n", 0x31, false},
    {"m", 0x32, false}, {"comma", 0x33, false}, {"period", 0x34, false}, {"slash", 0x35, false},
    {"rshift", 0x36, false},
    {"lalt", 0x38, false}, {"space", 0x39, false}, {"capslock", 0x3A, false},
    {"f1", 0x3B, false}, {"f2", 0x3C, false}, {"f3", 0x3D, false}, {"f4", 0x3E, false},
    {"f5", 0x3F, false}, {"f6", 0x40, false}, {"f7", 0x41, false}, {"f8", 0x42, false},
    {"f9", 0x43, false}, {"f10", 0x44, false}, {"f11", 0x57, false}, {"f12", 0x58, false},
    {"numlock", 0x45, false}, {"scrolllock", 0x46, false},
    {"kp7", 0x47, false}, {"kp8", 0x48, false}, {"kp9", 0x49, false}, {"kpminus", 0x4A, false},
    {"kp4", 0x4B, false}, {"kp5", 0x4C, false}, {"kp6", 0x4D, false}, {"kpplus", 0x4E, false},
    {"kp1", 0x4F, false}, {"kp2", 0x50, false}, {"kp3", 0x51, false}, {"kp0", 0x52, false},
    {"kpperiod", 0x53, false}, {"kpmultiply", 0x37, false}, {"kpdivide", 0x35, true},
    {"kpenter", 0x1C, true},
    {"rctrl", 0x1D, true}, {"ralt", 0x38, true}, {"insert", 0x52, true}, {"delete", 0x53, true},
    {"home", 0x47, true}, {"end", 0x4F, true}, {"pageup", 0x49, true}, {"pagedown", 0x51, true},
    {"up", 0x48, true}, {"down", 0x50, true}, {"left", 0x4B, true}, {"right", 0x4D, true},
    {"printscreen", 0x37, true}, {"lgui", 0x5B, true}, {"rgui", 0x5C, true}, {"menu", 0x5D, true},
    {"pause", 0x45, false}, {"ctrl-break", 0x46, true},
};
// clang-format on
static_assert(sizeof kKeys / sizeof kKeys[0] == static_cast<size_t>(Key::kCount), "one entry per key");

// The BIOS translation of a make code: the key word without and with Shift, with Ctrl and
// with Alt. 0 means the BIOS stores no key for that combination.
struct Translation {
  uint16_t normal, shifted, ctrl, alt;
};

// Each key word holds the scan code in the high byte and the character in the low one. The caller
// picks one of the four by the shift states; releases never get here.
Translation TranslateMake(uint8_t code, bool extended) {
  if (extended) {
    switch (code) {
      case 0x1C: return {0x1C0D, 0x1C0D, 0x1C0A, 0xA600};
      case 0x35: return {0x352F, 0x352F, 0x9500, 0xA400};
      case 0x47: return {0x4700, 0x4700, 0x7700, 0x9700};
      case 0x48: return {0x4800, 0x4800, 0x8D00, 0x9800};
      case 0x49: return {0x4900, 0x4900, 0x8400, 0x9900};
      case 0x4B: return {0x4B00, 0x4B00, 0x7300, 0x9B00};
      case 0x4D: return {0x4D00, 0x4D00, 0x7400, 0x9D00};
      case 0x4F: return {0x4F00, 0x4F00, 0x7500, 0x9F00};
      case 0x50: return {0x5000, 0x5000, 0x9100, 0xA000};
      case 0x51: return {0x5100, 0x5100, 0x7600, 0xA100};
      case 0x52: return {0x5200, 0x5200, 0x9200, 0xA200};
      case 0x53: return {0x5300, 0x5300, 0x9300, 0xA300};
      default: return {0, 0, 0, 0};
    }
  }
  const uint16_t scan = static_cast<uint16_t>(code << 8);
  // Letters: Ctrl gives 1..26.
  static constexpr char kLetters[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  // The table starts at code 10h, with zeros over the gaps between the letter rows. For A, code
  // 1Eh, the words are 1E61h, 1E41h, 1E01h and, with Alt, 1E00h.
  if (code >= 0x10 && code <= 0x32 && kLetters[code - 0x10] != '\0') {
    const uint8_t lower = static_cast<uint8_t>(kLetters[code - 0x10]);
    return {static_cast<uint16_t>(scan | lower), static_cast<uint16_t>(scan | (lower - 32)),
            static_cast<uint16_t>(scan | (lower - 'a' + 1)), scan};
  }
  // Laid out by hand: by keyboard row.
  // clang-format off
  static constexpr char kUnshifted[] = "\0\0" "1234567890-=" "\0\0" "\0\0\0\0\0\0\0\0\0\0[]" "\0\0"
                                       "\0\0\0\0\0\0\0\0\0;'`" "\0\\" "\0\0\0\0\0\0\0,./";
  // Indexed by the make code itself, like kUnshifted, so both tables must keep the same layout:
  // code 03h finds '2' in one and '@' in the other.
  static constexpr char kShifted[] = "\0\0" "!@#$%^&*()_+" "\0\0" "\0\0\0\0\0\0\0\0\0\0{}" "\0\0"
                                     "\0\0\0\0\0\0\0\0\0:\"~" "\0|" "\0\0\0\0\0\0\0<>?";
  // clang-format on
  if (code < sizeof kUnshifted - 1 && kUnshifted[code] != '\0') {
    // Few of these keys have a Ctrl word; the others keep 0 and store nothing. Ctrl-2 gives 0300h,
    // which is not 0 and so is stored, with character 0.
    uint16_t ctrl = 0;
    if (code == 0x03) ctrl = 0x0300;
    if (code == 0x07) ctrl = 0x071E;
    if (code == 0x0C) ctrl = 0x0C1F;
    if (code == 0x1A) ctrl = 0x1A1B;
    if (code == 0x1B) ctrl = 0x1B1D;
    if (code == 0x2B) ctrl = 0x2B1C;
    // The digit row, minus and equals get codes of their own with Alt: 02h becomes 7800h and 0Dh
    // becomes 8300h.
    const uint16_t alt = code >= 0x02 && code <= 0x0D ? static_cast<uint16_t>((code + 0x76) << 8) : 0;
    return {static_cast<uint16_t>(scan | static_cast<uint8_t>(kUnshifted[code])),
            static_cast<uint16_t>(scan | static_cast<uint8_t>(kShifted[code])), ctrl, alt};
  }
  if (code >= 0x3B && code <= 0x44) {  // F1..F10
    // F1 gives 3B00h, 5400h, 5E00h and 6800h; F10, with n = 9, gives 4400h, 5D00h, 6700h and
    // 7100h. F11 and F12 lie outside this run of codes and are in the switch below.
    const uint16_t n = static_cast<uint16_t>(code - 0x3B);
    return {scan, static_cast<uint16_t>((0x54 + n) << 8), static_cast<uint16_t>((0x5E + n) << 8),
            static_cast<uint16_t>((0x68 + n) << 8)};
  }
  switch (code) {
    case 0x01: return {0x011B, 0x011B, 0x011B, 0x0100};
    case 0x0E: return {0x0E08, 0x0E08, 0x0E7F, 0x0E00};
    case 0x0F: return {0x0F09, 0x0F00, 0x9400, 0xA500};
    case 0x1C: return {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00};
    case 0x39: return {0x3920, 0x3920, 0x3920, 0x3920};
    case 0x37: return {0x372A, 0x372A, 0x9600, 0x3700};
    case 0x4A: return {0x4A2D, 0x4A2D, 0x8E00, 0x4A00};
    case 0x4E: return {0x4E2B, 0x4E2B, 0x9000, 0x4E00};
    case 0x57: return {0x8500, 0x8700, 0x8900, 0x8B00};
    case 0x58: return {0x8600, 0x8800, 0x8A00, 0x8C00};
    default: break;
  }
  // Keypad minus and plus have returned from the switch already; their characters in kDigits only
  // keep the index aligned. Keypad 7 gives 4700h or 4737h.
  if (code >= 0x47 && code <= 0x53) {  // keypad: cursor keys, or digits with Num Lock
    static constexpr char kDigits[] = "789-456+1230.";
    const uint16_t digit = static_cast<uint16_t>(scan | static_cast<uint8_t>(kDigits[code - 0x47]));
    return {scan, digit, 0, 0};  // "shifted" here means Num Lock xor Shift
  }
  return {0, 0, 0, 0};
}

// Tells which keys Caps Lock acts on. The prefix is not looked at: an extended code in these
// ranges translates to 0 either way.
bool IsLetter(uint8_t code) {
  return (code >= 0x10 && code <= 0x19) || (code >= 0x1E && code <= 0x26) || (code >= 0x2C && code <= 0x32);
}

void BiosStore(KeyboardState& k, uint16_t key) {
  // The tail slot is written only if a free one remains after it, since head == tail means empty.
  // With head 0 and tail 15, next is 0 and the key is dropped.
  const int next = (k.tail + 1) % kKeyboardBufferSlots;
  if (next == k.head) {  // full: a real BIOS beeps and drops the key
    ++k.keys_dropped;
    return;
  }
  k.buffer[k.tail] = key;
  k.tail = next;
}

// The BIOS keyboard interrupt (09h), run for every byte the keyboard sends.
void BiosKeyboardInterrupt(KeyboardState& k, uint8_t byte) {
  // This test comes before the one for E1h because the Pause sequence holds a second E1h, which
  // would start the count again. Skipping also keeps its 1Dh and 45h from acting as Ctrl and Num
  // Lock.
  if (k.pause_bytes_to_skip > 0) {
    --k.pause_bytes_to_skip;
    return;
  }
  if (byte == 0xE0) {
    k.extended_prefix = true;
    return;
  }
  if (byte == 0xE1) {
    k.pause_bytes_to_skip = 5;
    return;
  }
  // The prefix holds for one byte only, so it is cleared before any of the returns below.
  const bool extended = k.extended_prefix;
  k.extended_prefix = false;
  const bool released = (byte & 0x80) != 0;
  const uint8_t code = byte & 0x7F;
  if (extended && (code == 0x2A || code == 0x36)) return;  // fake shifts around grey keys
  // Modifiers are handled before releases are discarded, because Shift, Ctrl and Alt need both
  // edges. The lock keys toggle on the make code alone.
  switch (code) {
    // Laid out by hand: one shift key a line.
    // clang-format off
    case 0x1D: k.ctrl = !released; return;
    case 0x2A: if (!extended) k.left_shift = !released; return;
    case 0x36: if (!extended) k.right_shift = !released; return;
    case 0x38: k.alt = !released; return;
    case 0x3A: if (!released) k.caps_lock = !k.caps_lock; return;
    case 0x45: if (!released && !extended) k.num_lock = !k.num_lock; return;
    default: break;
      // clang-format on
  }
  if (released) return;
  if (code == 0x46) {
    if (extended) {  // E0 46: Ctrl-Break
      // Flushing first makes the 0000h word the only key in the buffer and guarantees it a slot.
      // It is stored directly, as the test for 0 at the end would discard it.
      BiosFlushKeys(k);
      BiosStore(k, 0x0000);
      k.break_pending = true;
    }
    return;  // Scroll Lock
  }
  if (extended && code == 0x37) return;  // Print Screen
  const Translation t = TranslateMake(code, extended);
  const bool shift = k.left_shift || k.right_shift;
  uint16_t key;
  // Alt wins over Ctrl, and both over Shift and the locks.
  if (k.alt) {
    key = t.alt;
  } else if (k.ctrl) {
    key = t.ctrl;
  } else if (!extended && code >= 0x47 && code <= 0x53 && code != 0x4A && code != 0x4E) {
    // Shift reverses Num Lock: with both on, keypad 7 gives 4700h, the cursor key. Minus and plus
    // follow Shift alone, and so do the extended cursor keys.
    key = (shift != k.num_lock) ? t.shifted : t.normal;
  } else if (IsLetter(code)) {
    key = (shift != k.caps_lock) ? t.shifted : t.normal;
  } else {
    key = shift ? t.shifted : t.normal;
  }
  if (key != 0) BiosStore(k, key);
}

// The bytes go out back to back with no emulated time between them, so port 60h is left holding
// the last: after E0h 48h a program reads 48h. The interrupt handler still sees each one.
void Send(KeyboardState& k, const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    k.port60 = bytes[i];
    k.output_full = true;
    BiosKeyboardInterrupt(k, bytes[i]);
  }
}

// Pause and Ctrl-Break send their release codes along with the press, so holding them repeats
// nothing.
bool Repeats(Key key) { return key != Key::kPause && key != Key::kCtrlBreak; }

void Deliver(KeyboardState& k, const KeyEvent& event) {
  const int index = static_cast<int>(event.key);
  if (event.key == Key::kNone || index >= static_cast<int>(Key::kCount)) return;
  uint8_t bytes[6];
  if (event.pressed) {
    k.held[index] = true;
    Send(k, bytes, ScanCodesFor(event.key, true, bytes));
    // The newest key takes over the repeat. Its delay counts from the event's own time, not from
    // when the queue is run, so late processing does not shift the repeats.
    if (Repeats(event.key)) {
      k.repeating = event.key;
      k.next_repeat_ns = event.time_ns + kTypematicDelayNs;
    }
  } else {
    // A release without a press before it sends nothing.
    if (!k.held[index]) return;
    k.held[index] = false;
    Send(k, bytes, ScanCodesFor(event.key, false, bytes));
    // Releasing another key leaves the repeat running. Once the repeating key is up, a key still
    // held from earlier does not resume.
    if (k.repeating == event.key) {
      k.repeating = Key::kNone;
      k.next_repeat_ns = UINT64_MAX;
    }
  }
}

}  // namespace

// The key must be below kCount, as the index is not checked. Up gives E0h 48h when pressed and E0h
// C8h when released; a count of 0 means nothing is sent.
int ScanCodesFor(Key key, bool pressed, uint8_t bytes[6]) {
  const KeyInfo& info = kKeys[static_cast<int>(key)];
  if (key == Key::kPause) {
    if (!pressed) return 0;
    const uint8_t sequence[6] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
    std::memcpy(bytes, sequence, 6);
    return 6;
  }
  if (key == Key::kCtrlBreak) {
    if (!pressed) return 0;
    const uint8_t sequence[4] = {0xE0, 0x46, 0xE0, 0xC6};
    std::memcpy(bytes, sequence, 4);
    return 4;
  }
  if (key == Key::kPrintScreen) {
    const uint8_t make[4] = {0xE0, 0x2A, 0xE0, 0x37};
    const uint8_t release[4] = {0xE0, 0xB7, 0xE0, 0xAA};
    std::memcpy(bytes, pressed ? make : release, 4);
    return 4;
  }
  int n = 0;
  if (info.extended) bytes[n++] = 0xE0;
  bytes[n++] = static_cast<uint8_t>(pressed ? info.make : info.make | 0x80);
  return n;
}

// Names must match exactly, case included. An unknown name and "none" both give kNone.
Key KeyFromName(const char* name) {
  for (int i = 1; i < static_cast<int>(Key::kCount); ++i) {
    if (std::strcmp(kKeys[i].name, name) == 0) return static_cast<Key>(i);
  }
  return Key::kNone;
}

const char* KeyName(Key key) { return kKeys[static_cast<int>(key)].name; }

uint8_t KeyboardIn(KeyboardState& k, uint16_t port) {
  if (port == 0x60) {
    // Reading clears the status bit but keeps the byte, so a second read returns the same code.
    k.output_full = false;
    return k.port60;
  }
  if (port == 0x64) return static_cast<uint8_t>(0x14 | (k.output_full ? 0x01 : 0x00));
  return 0xFF;
}

bool ScheduleKeyEvent(KeyboardState& k, ClockState& clock, const KeyEvent& event) {
  // Entries before pending_next are already delivered. An empty queue restarts at the front;
  // otherwise that space is reclaimed only when the end of the array is reached, and the queue is
  // full only if there is none.
  if (k.pending_next == k.pending_count) k.pending_next = k.pending_count = 0;
  if (k.pending_count == kMaxPendingKeyEvents) {
    if (k.pending_next == 0) return false;
    std::memmove(k.pending, k.pending + k.pending_next, sizeof(KeyEvent) * (k.pending_count - k.pending_next));
    k.pending_count -= k.pending_next;
    k.pending_next = 0;
  }
  KeyEvent timed = event;
  if (timed.time_ns < clock.now_ns) timed.time_ns = clock.now_ns;
  int at = k.pending_count;
  // Inserts from the back. The strict comparison keeps events of equal time in the order they were
  // queued, so a press stays ahead of its release.
  while (at > k.pending_next && k.pending[at - 1].time_ns > timed.time_ns) {
    k.pending[at] = k.pending[at - 1];
    --at;
  }
  k.pending[at] = timed;
  ++k.pending_count;
  ClockSchedule(clock, EventSource::kKeyboard, KeyboardNextEventNs(k));
  return true;
}

// The queue is sorted, so its first waiting entry is enough to compare with the repeat. UINT64_MAX
// means nothing is due.
uint64_t KeyboardNextEventNs(const KeyboardState& k) {
  uint64_t next = k.next_repeat_ns;
  if (k.pending_next < k.pending_count && k.pending[k.pending_next].time_ns < next) {
    next = k.pending[k.pending_next].time_ns;
  }
  return next;
}

void RunDueKeyboardEvents(KeyboardState& k, ClockState& clock, uint64_t now_ns) {
  for (;;) {
    const bool host_due = k.pending_next < k.pending_count && k.pending[k.pending_next].time_ns <= now_ns;
    const bool repeat_due = k.next_repeat_ns <= now_ns;
    if (!host_due && !repeat_due) break;
    // On a tie the host event goes first, so a release at the very moment of a repeat cancels it.
    if (host_due && (!repeat_due || k.pending[k.pending_next].time_ns <= k.next_repeat_ns)) {
      Deliver(k, k.pending[k.pending_next++]);
    } else {
      uint8_t bytes[6];
      Send(k, bytes, ScanCodesFor(k.repeating, true, bytes));
      // Stepping from the due time catches up on missed repeats: a key pressed at 0 and run at 700
      // ms repeats at 500, 591.7 and 683.5 ms.
      k.next_repeat_ns += kTypematicPeriodNs;
    }
  }
  ClockSchedule(clock, EventSource::kKeyboard, KeyboardNextEventNs(k));
}

bool BiosKeyAvailable(const KeyboardState& k) { return k.head != k.tail; }

uint16_t BiosTakeKey(KeyboardState& k) {
  // An empty buffer also gives 0, the same word as Ctrl-Break stores; BiosKeyAvailable tells them
  // apart.
  if (!BiosKeyAvailable(k)) return 0;
  const uint16_t key = k.buffer[k.head];
  k.head = (k.head + 1) % kKeyboardBufferSlots;
  return key;
}

void BiosFlushKeys(KeyboardState& k) { k.head = k.tail = 0; }
