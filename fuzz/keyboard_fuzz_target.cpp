// Fuzzes the keyboard model alone: presses, releases and taps of any key (invalid ones too)
// scheduled at any emulated time, the past included, floods of the event queue, reads of
// ports 60h and 64h at any time, keys taken from the BIOS buffer and flushes of it.
//
// Beside the model runs a reference of what the keyboard promises: events in time order
// (one scheduled in the past happens now, after those already waiting for that time); a
// press sends the key's make bytes, a release sends its break bytes only while the key is
// held; the key pressed last repeats its make bytes 500 ms after the press and then every
// typematic period while it stays held, an event due at the time of a repeat coming first.
// Checked at every step: port 60h holds the last byte sent, bit 0 of port 64h says whether
// one arrived since the last read, the next keyboard event is the reference's; the BIOS
// buffer never holds more than 15 keys, drops keys only when full, gains at most one key per
// make, holds 0000h first after a Ctrl-Break (which empties it and notes the break) and
// never 0000h otherwise; and the same input gives the same observations twice.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pc/model/keyboard.h"
#include "pc/model/machine_time.h"
#include "pc/model/vga.h"
#include "pc/pc.h"

namespace {

constexpr int kKeyCount = static_cast<int>(Key::kCount);
constexpr int kBufferKeys = kKeyboardBufferSlots - 1;

[[noreturn]] void Violation(const char* what) {
  std::fprintf(stderr, "violation: %s (at %llu ns)\n", what, static_cast<unsigned long long>(g_core.clock.now_ns));
  std::abort();
}

void Expect(bool holds, const char* what) {
  if (!holds) Violation(what);
}

bool Repeats(Key key) { return key != Key::kPause && key != Key::kCtrlBreak; }
bool IsValid(Key key) { return key != Key::kNone && static_cast<int>(key) < kKeyCount; }

// What the keyboard promises, kept apart from the model's own bookkeeping.
class ReferenceKeyboard {
 public:
  // What arrived since the last ClearLog(), for the checks of the BIOS buffer.
  struct Log {
    int makes = 0;              // presses and repeats: each may store one key
    bool ctrl_break = false;    // a Ctrl-Break arrived
    int makes_after_break = 0;  // makes after the last Ctrl-Break
  };

  bool Schedule(KeyEvent event, uint64_t now_ns) {
    if (pending_.size() - next_ == static_cast<size_t>(kMaxPendingKeyEvents)) return false;
    if (next_ == pending_.size()) {
      pending_.clear();
      next_ = 0;
    }
    event.time_ns = std::max(event.time_ns, now_ns);
    const auto after_same_time =
        std::upper_bound(pending_.begin() + static_cast<std::ptrdiff_t>(next_), pending_.end(), event,
                         [](const KeyEvent& a, const KeyEvent& b) { return a.time_ns < b.time_ns; });
    pending_.insert(after_same_time, event);
    return true;
  }

  void RunUntil(uint64_t now_ns) {
    for (;;) {
      const bool event_due = next_ < pending_.size() && pending_[next_].time_ns <= now_ns;
      const bool repeat_due = next_repeat_ns_ <= now_ns;
      if (event_due && (!repeat_due || pending_[next_].time_ns <= next_repeat_ns_)) {
        Deliver(pending_[next_++]);
      } else if (repeat_due) {
        Send(repeating_, true);
        next_repeat_ns_ += kTypematicPeriodNs;
      } else {
        return;
      }
    }
  }

  uint64_t NextEventNs() const {
    const uint64_t event = next_ < pending_.size() ? pending_[next_].time_ns : UINT64_MAX;
    return std::min(event, next_repeat_ns_);
  }

  uint8_t port60 = 0;
  bool byte_arrived = false;
  bool any_break = false;
  Log log;

 private:
  void Deliver(const KeyEvent& event) {
    if (!IsValid(event.key)) return;
    const int index = static_cast<int>(event.key);
    if (event.pressed) {
      held_[index] = true;
      Send(event.key, true);
      if (Repeats(event.key)) {
        repeating_ = event.key;
        next_repeat_ns_ = event.time_ns + kTypematicDelayNs;
      }
    } else if (held_[index]) {
      held_[index] = false;
      Send(event.key, false);
      if (repeating_ == event.key) {
        repeating_ = Key::kNone;
        next_repeat_ns_ = UINT64_MAX;
      }
    }
  }

  void Send(Key key, bool pressed) {
    uint8_t bytes[6];
    const int count = ScanCodesFor(key, pressed, bytes);
    if (count > 0) {
      port60 = bytes[count - 1];
      byte_arrived = true;
    }
    if (!pressed) return;
    if (key == Key::kCtrlBreak) {
      log.ctrl_break = true;
      log.makes_after_break = 0;
      any_break = true;
    } else if (key != Key::kPause) {
      ++log.makes;
      ++log.makes_after_break;
    }
  }

  std::vector<KeyEvent> pending_;
  size_t next_ = 0;
  bool held_[kKeyCount] = {};
  Key repeating_ = Key::kNone;
  uint64_t next_repeat_ns_ = UINT64_MAX;
};

int BufferedKeys() {
  Expect(g_machine.keyboard.head >= 0 && g_machine.keyboard.head < kKeyboardBufferSlots,
         "BIOS buffer head out of range");
  Expect(g_machine.keyboard.tail >= 0 && g_machine.keyboard.tail < kKeyboardBufferSlots,
         "BIOS buffer tail out of range");
  return (g_machine.keyboard.tail - g_machine.keyboard.head + kKeyboardBufferSlots) % kKeyboardBufferSlots;
}

class Session {
 public:
  explicit Session(std::vector<uint64_t>& observations) : observations_(observations) {
    // No display: a reset clock has no refresh scheduled, so the keyboard is the only device
    // with events.
    g_core.clock = ClockState{};
    g_machine.keyboard = KeyboardState{};
  }

  void Run(FuzzedDataProvider& input) {
    while (input.remaining_bytes() > 0) {
      Step(input);
      Expect(KeyboardNextEventNs() == reference_.NextEventNs(), "next keyboard event differs from the typematic times");
      Expect(g_machine.keyboard.break_pending == reference_.any_break,
             "break noted without a Ctrl-Break, or not noted");
      Expect(BufferedKeys() <= kBufferKeys, "BIOS buffer holds more than 15 keys");
      observations_.push_back(KeyboardNextEventNs());
    }
  }

 private:
  void Step(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 8)) {
      case 0:
      case 1: {
        const Key key = AnyKey(input);
        Schedule({ScheduleTime(input), key, input.ConsumeBool()});
        break;
      }
      case 2: {
        const Key key = AnyKey(input);
        const uint64_t time_ns = ScheduleTime(input);
        Schedule({time_ns, key, true});
        Schedule({time_ns + Delay(input), key, false});
        break;
      }
      case 3: {  // a flood of taps at one time: a few of them fill the event queue
        const Key key = AnyKey(input);
        // Behind every event waiting, as a host's backlog comes: put in front of them, each
        // event of the flood would cost their number and fuzzing would crawl.
        const uint64_t time_ns = std::max(ScheduleTime(input), latest_scheduled_ns_);
        const int taps = input.ConsumeIntegralInRange(0, 300);
        for (int i = 0; i < taps; ++i) {
          if (!Schedule({time_ns, key, true}) || !Schedule({time_ns, key, false})) break;
        }
        break;
      }
      case 4:
        Advance(g_core.clock.now_ns + Delay(input));
        ReadPorts(input.ConsumeBool());
        break;
      case 5: {  // to the next keyboard event, or a nanosecond either side of it
        const uint64_t next = KeyboardNextEventNs();
        if (next == UINT64_MAX) break;
        const int offset = input.ConsumeIntegralInRange(-1, 1);
        const uint64_t target =
            offset < 0 && next > g_core.clock.now_ns ? next - 1 : next + static_cast<uint64_t>(offset > 0);
        Advance(target);
        ReadPorts(input.ConsumeBool());
        break;
      }
      case 6: ReadPorts(input.ConsumeBool()); break;
      case 7: TakeKey(); break;
      default:
        BiosFlushKeys();
        break_key_first_ = false;
        Expect(!BiosKeyAvailable(), "keys left after a flush");
        break;
    }
  }

  static Key AnyKey(FuzzedDataProvider& input) {
    // Key::kNone, every key, and two values past the last key.
    return static_cast<Key>(input.ConsumeIntegralInRange(0, kKeyCount + 1));
  }

  static uint64_t Delay(FuzzedDataProvider& input) {
    static constexpr uint64_t kUnitsNs[] = {1, 1000, 100000};
    const uint64_t unit = kUnitsNs[input.ConsumeIntegralInRange(0, 2)];
    return unit * input.ConsumeIntegral<uint16_t>();
  }

  // Any time from 6.5 s ago to 6.5 s ahead; a time in the past means now.
  static uint64_t ScheduleTime(FuzzedDataProvider& input) {
    const bool past = input.ConsumeBool();
    const uint64_t delay = Delay(input);
    if (!past) return g_core.clock.now_ns + delay;
    return delay > g_core.clock.now_ns ? 0 : g_core.clock.now_ns - delay;
  }

  bool Schedule(const KeyEvent& event) {
    // An event costs up to the queue's length: a bounded number keeps every input quick and
    // still fills the queue, with some to spare for its compaction.
    if (scheduled_ == kScheduleBudget) return false;
    ++scheduled_;
    latest_scheduled_ns_ = std::max(latest_scheduled_ns_, event.time_ns);
    const bool queued = ScheduleKeyEvent(event);
    Expect(queued == reference_.Schedule(event, g_core.clock.now_ns), "event queue full at the wrong count");
    return queued;
  }

  // Runs the model to `target_ns` (or on to wherever the clock is already), then the
  // reference to the same time, and checks what the BIOS buffer gained.
  void Advance(uint64_t target_ns) {
    const int keys_before = BufferedKeys();
    const uint64_t dropped_before = g_machine.keyboard.keys_dropped;
    reference_.log = {};
    AdvanceClockTo(target_ns);
    CatchUp(keys_before, dropped_before);
  }

  void CatchUp(int keys_before, uint64_t dropped_before) {
    reference_.RunUntil(g_core.clock.now_ns);
    const ReferenceKeyboard::Log& log = reference_.log;
    const int keys = BufferedKeys();
    const uint64_t dropped = g_machine.keyboard.keys_dropped - dropped_before;
    Expect(dropped <= static_cast<uint64_t>(log.makes), "more keys dropped than made");
    if (log.ctrl_break) {
      break_key_first_ = true;
      Expect(keys >= 1 && keys <= 1 + log.makes_after_break, "a Ctrl-Break did not leave 0000h and the later keys");
    } else {
      Expect(keys >= keys_before, "keys lost from the BIOS buffer");
      Expect(keys <= keys_before + log.makes, "more keys stored than made");
      Expect(dropped == 0 || keys == kBufferKeys, "a key dropped while the buffer had room");
    }
  }

  void ReadPorts(bool status_first) {
    if (status_first) ReadStatus();
    const int keys_before = BufferedKeys();
    const uint64_t dropped_before = g_machine.keyboard.keys_dropped;
    reference_.log = {};
    const uint8_t value = In(0x60);  // the read itself takes time: events may come first
    CatchUp(keys_before, dropped_before);
    Expect(value == reference_.port60, "port 60h is not the last byte received");
    reference_.byte_arrived = false;
    observations_.push_back(value);
    if (!status_first) ReadStatus();
  }

  void ReadStatus() {
    const int keys_before = BufferedKeys();
    const uint64_t dropped_before = g_machine.keyboard.keys_dropped;
    reference_.log = {};
    const uint8_t status = In(0x64);
    CatchUp(keys_before, dropped_before);
    Expect(((status & 0x01) != 0) == reference_.byte_arrived, "port 64h bit 0 wrong");
    observations_.push_back(status);
  }

  void TakeKey() {
    const int keys = BufferedKeys();
    Expect(BiosKeyAvailable() == (keys > 0), "key availability disagrees with the buffer");
    if (keys == 0) {
      Expect(!break_key_first_, "the 0000h of a Ctrl-Break is missing");
      Expect(BiosTakeKey() == 0, "a key taken from an empty buffer");
      return;
    }
    const uint16_t key = BiosTakeKey();
    observations_.push_back(key);
    Expect(BufferedKeys() == keys - 1, "taking a key did not take one");
    if (break_key_first_) {
      Expect(key == 0x0000, "the first key after a Ctrl-Break is not 0000h");
      break_key_first_ = false;
    } else {
      Expect((key >> 8) != 0, "a key without a scan code (0000h without a Ctrl-Break)");
    }
  }

  static constexpr int kScheduleBudget = kMaxPendingKeyEvents + 64;

  std::vector<uint64_t>& observations_;
  ReferenceKeyboard reference_;
  int scheduled_ = 0;
  uint64_t latest_scheduled_ns_ = 0;
  bool break_key_first_ = false;  // a Ctrl-Break's 0000h is at the buffer's head
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint64_t> first, second;
  first.clear();
  second.clear();
  {
    FuzzedDataProvider input(data, size);
    Session(first).Run(input);
  }
  {
    FuzzedDataProvider input(data, size);
    Session(second).Run(input);
  }
  if (first != second) Violation("the same events gave different results");
  return 0;
}
