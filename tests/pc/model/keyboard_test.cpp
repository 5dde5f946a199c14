// The keyboard: port 60h, the scan code sequences, typematic repeat, the BIOS buffer and
// its translation to characters, and Ctrl-Break.
#include "pc/model/keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "pc/model/machine.h"
#include "pc/model/machine_time.h"
#include "pc/pc.h"
#include "tests/support/test_machine.h"

namespace {

// Key event times and the emulated clock are both in nanoseconds, so 10 * kMs is 10 ms.
constexpr uint64_t kMs = 1000000;

// Nothing reaches the keyboard here: the event waits until AdvanceClockTo, or a running program,
// carries the clock past its time. The ASSERT leaves only this helper, so a refused event marks
// the test as failed but the test body runs on.
void Press(Key key, uint64_t time_ns) { ASSERT_TRUE(ScheduleKeyEvent({time_ns, key, true})); }
void Release(Key key, uint64_t time_ns) { ASSERT_TRUE(ScheduleKeyEvent({time_ns, key, false})); }

struct KeyArrival {
  uint64_t time_ns;
  uint16_t key;  // scan code high, character low
};

// Empties the BIOS buffer every millisecond up to `end_ns`, noting when each key arrived.
std::vector<KeyArrival> TakeKeysUntil(uint64_t end_ns) {
  std::vector<KeyArrival> arrivals;
  while (g_core.clock.now_ns < end_ns) {
    // The step bounds the error of the noted times: a key is found up to about 1 ms after it
    // arrived, which is the slack the callers allow. Stepping this often also keeps the buffer
    // from filling and dropping repeats. The braces evaluate left to right, so the time is read
    // before the key is taken.
    AdvanceClockTo(g_core.clock.now_ns + kMs);
    while (BiosKeyAvailable()) arrivals.push_back({g_core.clock.now_ns, BiosTakeKey()});
  }
  return arrivals;
}

class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override { PowerOnForTest(); }
};

// The port holds a single byte, so for a key that sends several these are the last bytes of its
// sequences. kUp sends E0 48 when pressed and E0 C8 when released, which leaves 48 and then C8.
// kPause and kCtrlBreak send nothing on release, so their two values agree.
struct PortCase {
  Key key;
  uint8_t after_press;
  uint8_t after_release;
};

TEST_F(KeyboardTest, Port60hKeepsTheLastByteReceived) {
  const PortCase cases[] = {
      {Key::kEscape, 0x01, 0x81},    {Key::kA, 0x1E, 0x9E},
      {Key::kEnter, 0x1C, 0x9C},     {Key::kLeftShift, 0x2A, 0xAA},
      {Key::kF12, 0x58, 0xD8},       {Key::kUp, 0x48, 0xC8},
      {Key::kRightCtrl, 0x1D, 0x9D}, {Key::kKeypadEnter, 0x1C, 0x9C},
      {Key::kPause, 0xC5, 0xC5},  // the whole sequence comes on the press
      {Key::kCtrlBreak, 0xC6, 0xC6},
  };
  uint64_t t = 10 * kMs;
  for (const PortCase& c : cases) {
    SCOPED_TRACE(KeyName(c.key));
    Press(c.key, t);
    Release(c.key, t + 100 * kMs);  // well before the typematic delay
    // The port is sampled 10 ms and 90 ms into a 100 ms press, then 10 ms after the release. Cases
    // start 200 ms apart, so one key is up before the next goes down.
    AdvanceClockTo(t + 10 * kMs);
    EXPECT_EQ(In(0x60), c.after_press);
    AdvanceClockTo(t + 90 * kMs);
    EXPECT_EQ(In(0x60), c.after_press) << "read again later";
    AdvanceClockTo(t + 110 * kMs);
    EXPECT_EQ(In(0x60), c.after_release);
    EXPECT_EQ(In(0x60), c.after_release) << "read again at once";
    t += 200 * kMs;
  }
}

struct SequenceCase {
  Key key;
  std::vector<uint8_t> press;
  std::vector<uint8_t> release;
};

TEST_F(KeyboardTest, KeysSendTheirSet1Sequences) {
  const SequenceCase cases[] = {
      {Key::kA, {0x1E}, {0x9E}},
      {Key::kSpace, {0x39}, {0xB9}},
      {Key::kF1, {0x3B}, {0xBB}},
      {Key::kUp, {0xE0, 0x48}, {0xE0, 0xC8}},
      {Key::kHome, {0xE0, 0x47}, {0xE0, 0xC7}},
      {Key::kRightAlt, {0xE0, 0x38}, {0xE0, 0xB8}},
      {Key::kKeypadEnter, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {Key::kPause, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
      {Key::kCtrlBreak, {0xE0, 0x46, 0xE0, 0xC6}, {}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(KeyName(c.key));
    // Six bytes hold the longest sequence, that of kPause. ScanCodesFor returns how many bytes
    // count. The second call reuses the buffer, so anything past `released` is stale and is left
    // out of the comparison.
    uint8_t bytes[6];
    const int pressed = ScanCodesFor(c.key, true, bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + pressed), c.press);
    const int released = ScanCodesFor(c.key, false, bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + released), c.release);
  }
}

TEST_F(KeyboardTest, AHeldKeyRepeatsAfterHalfASecondAboutElevenTimesASecond) {
  const uint64_t pressed_at = 10 * kMs;
  Press(Key::kA, pressed_at);
  Release(Key::kA, pressed_at + 2000 * kMs);
  std::vector<KeyArrival> arrivals;
  // Taking the keys in two stretches lets the port be read about 1500 ms after the press, while
  // the key is still held. The second call goes on from where the clock stands, so no arrival is
  // noted twice.
  for (const KeyArrival& a : TakeKeysUntil(pressed_at + 1500 * kMs)) arrivals.push_back(a);
  EXPECT_EQ(In(0x60), 0x1E) << "repeats send the make code only";
  for (const KeyArrival& a : TakeKeysUntil(pressed_at + 4000 * kMs)) arrivals.push_back(a);

  ASSERT_GE(arrivals.size(), 2u);
  EXPECT_LE(arrivals[0].time_ns, pressed_at + kMs);
  int repeats_in_first_second = 0;
  for (size_t i = 0; i < arrivals.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "key " << i << " at " << arrivals[i].time_ns << " ns");
    EXPECT_EQ(arrivals[i].key, 0x1E61);
    EXPECT_LE(arrivals[i].time_ns, pressed_at + 2000 * kMs + kMs) << "no repeat after the release";
    const uint64_t since_press = arrivals[i].time_ns - pressed_at;
    // Repeats fall 500, 591.7, ... 1417.4 ms after the press, eleven in all, and the next would
    // come at about 1509 ms. The first lies on the open lower edge and counts only if the poll
    // finds it later than exactly 500 ms, hence ten or eleven.
    if (since_press > 500 * kMs && since_press <= 1500 * kMs) ++repeats_in_first_second;
    // The gap before arrivals[1] is the 500 ms delay, so even spacing is checked from the second
    // repeat on. 1e9 / 10.9 is about 91.74 ms, and the 1 ms tolerance covers the polling.
    if (i >= 2) {
      EXPECT_NEAR(static_cast<double>(arrivals[i].time_ns - arrivals[i - 1].time_ns), 1e9 / 10.9, 1.0 * kMs);
    }
  }
  // The first repeat comes 500 ms after the press.
  EXPECT_GE(arrivals[1].time_ns, pressed_at + 500 * kMs);
  EXPECT_LE(arrivals[1].time_ns, pressed_at + 501 * kMs);
  EXPECT_GE(repeats_in_first_second, 10);
  EXPECT_LE(repeats_in_first_second, 11);
}

// The release of a at 1300 ms falls inside b's delay, which runs from 1010 to 1510 ms. If that
// release cancelled the pending repeat, b would arrive only once.
TEST_F(KeyboardTest, ANewlyPressedKeyTakesOverRepeating) {
  Press(Key::kA, 10 * kMs);
  Press(Key::kB, 1010 * kMs);
  Release(Key::kA, 1300 * kMs);  // releasing the older key does not stop the newer one
  Release(Key::kB, 2500 * kMs);
  const std::vector<KeyArrival> arrivals = TakeKeysUntil(4000 * kMs);
  int b_keys = 0;
  uint64_t first_b_repeat_ns = 0;
  for (const KeyArrival& a : arrivals) {
    SCOPED_TRACE(testing::Message() << "key " << std::hex << a.key << " at " << std::dec << a.time_ns << " ns");
    if (a.key == 0x1E61) {
      EXPECT_LE(a.time_ns, 1010 * kMs) << "a stops repeating when b is pressed";
    } else {
      ASSERT_EQ(a.key, 0x3062);
      // b_keys does not yet include this key, so 1 means the second b, which is its first repeat.
      if (b_keys == 1) first_b_repeat_ns = a.time_ns;
      ++b_keys;
      EXPECT_LE(a.time_ns, 2501 * kMs) << "b stops repeating at its release";
    }
  }
  // The delay runs from b's own press: 1010 + 500 ms. At 91.74 ms apart the eleventh repeat comes
  // at about 2427 ms, and a twelfth would fall at 2519 ms, after the release.
  EXPECT_GE(first_b_repeat_ns, 1510 * kMs);
  EXPECT_LE(first_b_repeat_ns, 1511 * kMs);
  // The press, then a repeat every 91.7 ms from 1510 ms to 2500 ms.
  EXPECT_EQ(b_keys, 1 + 11);
}

TEST_F(KeyboardTest, TheBiosBufferHoldsFifteenKeysAndDropsTheRest) {
  const Key keys[] = {Key::kQ, Key::kW, Key::kE, Key::kR, Key::kT, Key::kY, Key::kU, Key::kI, Key::kO, Key::kP,
                      Key::kA, Key::kS, Key::kD, Key::kF, Key::kG, Key::kH, Key::kJ, Key::kK, Key::kL, Key::kZ};
  const char characters[] = "qwertyuiopasdfghjklz";
  // Each key is held for 5 ms, too short to repeat, so twenty presses make exactly twenty keys.
  // The last is released at 205 ms, before the clock stops at 300 ms.
  for (size_t i = 0; i < std::size(keys); ++i) {
    Press(keys[i], (10 + 10 * i) * kMs);
    Release(keys[i], (15 + 10 * i) * kMs);
  }
  AdvanceClockTo(300 * kMs);
  // Twenty keys less the fifteen that fit. The loop below finds the oldest fifteen in order, so a
  // full buffer refuses new keys and does not overwrite old ones.
  EXPECT_EQ(g_machine.keyboard.keys_dropped, 5u);
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(BiosKeyAvailable()) << "key " << i;
    EXPECT_EQ(BiosTakeKey() & 0xFF, characters[i]) << "key " << i;
  }
  EXPECT_FALSE(BiosKeyAvailable());
  // Taking keys makes room again.
  Press(Key::kX, 310 * kMs);
  Release(Key::kX, 315 * kMs);
  AdvanceClockTo(320 * kMs);
  EXPECT_EQ(BiosTakeKey(), 0x2D78);
  EXPECT_EQ(g_machine.keyboard.keys_dropped, 5u);
}

struct TranslationCase {
  const char* name;
  Key modifier;  // held around the key; caps lock is toggled on instead
  Key key;
  uint16_t bios_key;               // scan code high, character low
  // A key without a character has 0 in its low byte, and ReadKey then takes two calls to report
  // it: 0x3B00 gives 00 and then 3B.
  std::vector<uint8_t> read_keys;  // what ReadKey gives for it
};

void PrintTo(const TranslationCase& c, std::ostream* out) { *out << c.name; }

const TranslationCase kTranslationCases[] = {
    {"a", Key::kNone, Key::kA, 0x1E61, {'a'}},
    {"ShiftA", Key::kLeftShift, Key::kA, 0x1E41, {'A'}},
    {"RightShiftZ", Key::kRightShift, Key::kZ, 0x2C5A, {'Z'}},
    {"CapsLockA", Key::kCapsLock, Key::kA, 0x1E41, {'A'}},
    {"CapsLockDigit", Key::kCapsLock, Key::k1, 0x0231, {'1'}},
    {"Digit1", Key::kNone, Key::k1, 0x0231, {'1'}},
    {"ShiftDigit1", Key::kLeftShift, Key::k1, 0x0221, {'!'}},
    {"Enter", Key::kNone, Key::kEnter, 0x1C0D, {0x0D}},
    {"Escape", Key::kNone, Key::kEscape, 0x011B, {0x1B}},
    {"Space", Key::kNone, Key::kSpace, 0x3920, {0x20}},
    {"Backspace", Key::kNone, Key::kBackspace, 0x0E08, {0x08}},
    {"F1", Key::kNone, Key::kF1, 0x3B00, {0x00, 0x3B}},
    {"Up", Key::kNone, Key::kUp, 0x4800, {0x00, 0x48}},
};

class KeyTranslationTest : public testing::TestWithParam<TranslationCase> {
 protected:
  // Types the case's key, then a full stop as an end marker.
  static void TypeKey(const TranslationCase& c) {
    // Caps lock is a toggle, so it goes down and up before the key. Any other modifier must be
    // down when the key is: it is held from 1 to 8 ms around a key at 5 to 6 ms. Its release is
    // scheduled before the earlier key press, so the schedule must accept events out of time
    // order.
    if (c.modifier == Key::kCapsLock) {
      Press(Key::kCapsLock, 1 * kMs);
      Release(Key::kCapsLock, 2 * kMs);
    } else if (c.modifier != Key::kNone) {
      Press(c.modifier, 1 * kMs);
      Release(c.modifier, 8 * kMs);
    }
    Press(c.key, 5 * kMs);
    Release(c.key, 6 * kMs);
    // The marker comes late enough that the test which stops at 50 ms does not see it. Shift is up
    // again by then, so it reads as a plain '.'.
    Press(Key::kPeriod, 100 * kMs);
    Release(Key::kPeriod, 101 * kMs);
  }
};

// The lambda given to RunProgram captures nothing, so it hands over its keys through this global.
// Each run must clear it first, or keys from an earlier case would remain.
std::vector<uint8_t> g_keys_read;  // what the test program read

TEST_P(KeyTranslationTest, TheBiosStoresScanCodeAndCharacter) {
  PowerOnForTest();
  TypeKey(GetParam());
  AdvanceClockTo(50 * kMs);
  // The modifier went down first, so if it stored a key of its own, that key would be taken here
  // in place of the expected one.
  EXPECT_EQ(BiosTakeKey(), GetParam().bios_key);
  EXPECT_FALSE(BiosKeyAvailable()) << "one key for one press";
}

TEST_P(KeyTranslationTest, ReadKeyGivesTheCharacterOrZeroAndTheScanCode) {
  MachineConfig config;
  config.time_limit_ns = 1000 * kMs;  // a missing end marker fails instead of waiting forever
  PowerOnForTest(config);
  TypeKey(GetParam());
  g_keys_read.clear();
  const RunResult result = RunProgram([] {
    for (;;) {
      const uint8_t key = ReadKey();
      if (key == '.') return;
      g_keys_read.push_back(key);
    }
  });
  // Tells a program that returned at the marker from one that the time limit stopped.
  EXPECT_EQ(result.end, RunEnd::kExited);
  EXPECT_EQ(g_keys_read, GetParam().read_keys);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTranslationTest, testing::ValuesIn(kTranslationCases),
                         [](const testing::TestParamInfo<TranslationCase>& info) { return info.param.name; });

TEST_F(KeyboardTest, CtrlBreakEmptiesTheBufferAndLeavesOneEmptyKey) {
  Press(Key::kA, 10 * kMs);
  Release(Key::kA, 11 * kMs);
  Press(Key::kB, 20 * kMs);
  Release(Key::kB, 21 * kMs);
  Press(Key::kCtrlBreak, 30 * kMs);
  Release(Key::kCtrlBreak, 31 * kMs);
  // All six events are already scheduled. Stopping between the release of b and the break shows
  // the flag clear before it is set.
  AdvanceClockTo(25 * kMs);
  EXPECT_FALSE(g_machine.keyboard.break_pending);
  AdvanceClockTo(40 * kMs);
  EXPECT_TRUE(g_machine.keyboard.break_pending);
  ASSERT_TRUE(BiosKeyAvailable());
  EXPECT_EQ(BiosTakeKey(), 0x0000);
  EXPECT_FALSE(BiosKeyAvailable()) << "the keys typed before the break are gone";
}

}  // namespace
