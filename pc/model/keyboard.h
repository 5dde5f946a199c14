// The keyboard, its controller and the BIOS keyboard interrupt.
//
//   60h  read: the last byte the keyboard sent (set-1 scan code; release = make | 80h)
//   64h  read: controller status, bit 0 set once a byte has arrived
//
// The keyboard repeats the key held last (typematic: 500 ms delay, 10.9 a second). The BIOS
// handler turns scan codes into keys for its 15-key buffer, with the shift states, and acts
// on Ctrl-Break (E0 46): it empties the buffer, stores a 0000h key and notes the break.
#pragma once

#include <cstdint>

#include "pc/model/emulated_pc.h"  // Key, KeyEvent, ScheduleKeyEvent

constexpr int kKeyboardBufferSlots = 16;  // holds 15 keys: one slot always stays free
constexpr uint64_t kTypematicDelayNs = 500000000;
constexpr uint64_t kTypematicPeriodNs = 91743119;  // 10.9 repeats a second

struct KeyboardState {
  uint8_t port60 = 0;
  bool output_full = false;
  bool held[static_cast<int>(Key::kCount)] = {};
  Key repeating = Key::kNone;
  uint64_t next_repeat_ns = UINT64_MAX;
  // BIOS state.
  uint16_t buffer[kKeyboardBufferSlots] = {};
  int head = 0;
  int tail = 0;
  bool extended_prefix = false;
  int pause_bytes_to_skip = 0;  // the rest of a Pause sequence, which the BIOS swallows
  bool left_shift = false, right_shift = false, ctrl = false, alt = false;
  bool caps_lock = false, num_lock = false;
  bool break_pending = false;  // noted for DOS, acted on at the next console use
  uint64_t keys_dropped = 0;
  // Host events waiting for their time, sorted by time.
  KeyEvent pending[kMaxPendingKeyEvents] = {};
  int pending_count = 0;
  int pending_next = 0;
};

// Every function takes the keyboard's state, and the clock where it schedules the
// keyboard's next event.
struct ClockState;

uint8_t KeyboardIn(KeyboardState& keyboard, uint16_t port);

// Queues a press or release at an emulated time not before now and schedules it; false when
// the queue is full.
bool ScheduleKeyEvent(KeyboardState& keyboard, ClockState& clock, const KeyEvent& event);
// The same for the one machine (pc/model/machine.h).
bool ScheduleKeyEvent(const KeyEvent& event);

uint64_t KeyboardNextEventNs(const KeyboardState& keyboard);
// Delivers the events due by now_ns and schedules the next.
void RunDueKeyboardEvents(KeyboardState& keyboard, ClockState& clock, uint64_t now_ns);

// The BIOS buffer (interrupt 16h).
bool BiosKeyAvailable(const KeyboardState& keyboard);
uint16_t BiosTakeKey(KeyboardState& keyboard);  // scan code in the high byte, character in the low byte
void BiosFlushKeys(KeyboardState& keyboard);

// Those of the one machine, for hosts and tests.
uint64_t KeyboardNextEventNs();
bool BiosKeyAvailable();
uint16_t BiosTakeKey();
void BiosFlushKeys();

// The bytes the keyboard sends for a key, returned in `bytes` (up to 6); the count.
int ScanCodesFor(Key key, bool pressed, uint8_t bytes[6]);
