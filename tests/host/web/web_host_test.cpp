// The web host's own logic, built natively: the page's key table against the window's, the
// page's events on the emulated keyboard, the live keys in a key script, where a run stops
// for a moment, and the query parameters.
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/shared/key_script.h"
#include "host/shared/printable_text.h"
#include "host/web/moment_rules.h"
#include "host/web/page_events.h"
#include "host/web/page_options.h"
#include "host/web/web_keyboard.h"
#include "host/web/web_keys.h"
#include "host/window/window_keys.h"
#include "pc/model/emulated_pc.h"
#include "pc/model/machine_time.h"

namespace {

// Follows a browser event to the emulated keyboard, and a page's query to the options of a run. A
// DOM code becomes an index into kDomKeys, the index travels in one integer with a kind and flags,
// and WebKeyboard turns the decoded event into key events in g_machine.keyboard, which Scheduled
// reads back as text. That queue and the clock are globals, so the fixture resets them before a
// test runs. The remaining tests ask MomentStop about single refreshes and feed ReadPageOptions
// through a lookup built from name and value pairs.
constexpr uint64_t kMs = 1000000;

TEST(DomKeys, GiveTheSameEmulatedKeysAsTheWindow) {
  std::set<Key> window_keys;
  // Tries the whole scancode range instead of a list, so a key that the window gains and the page
  // lacks makes the two sets differ.
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    const Key key = KeyFromSdlScancode(static_cast<SDL_Scancode>(scancode));
    if (key != Key::kNone) window_keys.insert(key);
  }
  std::set<Key> page_keys;
  std::set<std::string> codes;
  for (int i = 0; i < kDomKeyCount; ++i) {
    SCOPED_TRACE(kDomKeys[i].code);
    EXPECT_NE(kDomKeys[i].key, Key::kNone);
    EXPECT_TRUE(codes.insert(kDomKeys[i].code).second) << "listed twice";
    EXPECT_EQ(DomKeyIndex(kDomKeys[i].code), i);
    // Kept as a set because two codes may lead to one key; it is the codes that must be unique.
    page_keys.insert(kDomKeys[i].key);
  }
  EXPECT_EQ(page_keys, window_keys);
}

TEST(DomKeys, FollowThePositionNotTheCharacter) {
  const std::map<std::string, Key> cases = {{"KeyA", Key::kA},
                                            {"KeyZ", Key::kZ},
                                            {"Digit0", Key::k0},
                                            {"Quote", Key::kApostrophe},
                                            {"Backquote", Key::kGrave},
                                            {"Equal", Key::kEquals},
                                            {"Enter", Key::kEnter},
                                            {"NumpadEnter", Key::kKeypadEnter},
                                            {"ArrowUp", Key::kUp},
                                            {"NumpadDecimal", Key::kKeypadPeriod},
                                            {"MetaLeft", Key::kLeftGui},
                                            {"OSRight", Key::kRightGui},
                                            {"ContextMenu", Key::kMenu},
                                            {"Pause", Key::kPause},
                                            {"ControlRight", Key::kRightCtrl}};
  for (const auto& [code, key] : cases) {
    SCOPED_TRACE(code);
    const int index = DomKeyIndex(code.c_str());
    // DomKeyIndex gives -1 for a code it does not know, which must not reach the array index
    // below.
    ASSERT_GE(index, 0);
    EXPECT_EQ(kDomKeys[index].key, key);
  }
  // Keys a PC/AT keyboard does not have, and names that are characters, not places.
  for (const char* code : {"IntlBackslash", "IntlRo", "Fn", "AudioVolumeUp", "a", "Esc", ""}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(DomKeyIndex(code), -1);
  }
}

TEST(PageEvents, DecodeTheNumbersThePageBuilds) {
  // page.js: kind << 16 | flags << 12 | index
  const PageEvent down = DecodePageEvent(1 << 16 | 1 << 12 | 107);
  // The number is 65536 + 4096 + 107 = 69739. The kind sits from bit 16 up, the flags in the four
  // bits from 12, and the index in the low twelve, so an index can be at most 4095.
  EXPECT_EQ(down.kind, PageEventKind::kKeyDown);
  EXPECT_EQ(down.flags, kPageEventCtrl);
  EXPECT_EQ(down.index, 107);
  const PageEvent pointer = DecodePageEvent(5 << 16 | kPointerEscKey);
  EXPECT_EQ(pointer.kind, PageEventKind::kPointerUp);
  EXPECT_EQ(pointer.flags, 0);
  EXPECT_EQ(pointer.index, kPointerEscKey);
}

// The emulated keyboard's queue as "time key press|release" lines.
std::vector<std::string> Scheduled() {
  std::vector<std::string> lines;
  // Begins at pending_next, so entries before that position are left out.
  for (int i = g_machine.keyboard.pending_next; i < g_machine.keyboard.pending_count; ++i) {
    const KeyEvent& event = g_machine.keyboard.pending[i];
    // The division drops whatever is below a millisecond: 1000000007 ns is shown as 1000. A test
    // that cares about single nanoseconds has to look elsewhere, as the live key test does with
    // its script text.
    lines.push_back(std::to_string(event.time_ns / kMs) + " " + KeyName(event.key) +
                    (event.pressed ? " press" : " release"));
  }
  return lines;
}

using Lines = std::vector<std::string>;

// The test framework builds a new fixture object for each test, so keyboard_ starts with nothing
// held, but the globals outlive it. Without the reset in SetUp a test would also find the events
// that an earlier one scheduled.
class WebKeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    g_core.clock = ClockState{};
    g_machine.keyboard = KeyboardState{};
  }
  // Takes milliseconds and a DOM code. Inside this class and its tests the name Key means this
  // method and hides the Key enum.
  void Key(PageEventKind kind, const char* code, uint64_t time_ms, int flags = 0) {
    const int index = DomKeyIndex(code);
    // A failed assertion here leaves just this helper: the test is marked as failed but goes on
    // without the event.
    ASSERT_GE(index, 0) << code;
    keyboard_.OnEvent({kind, flags, index}, time_ms * kMs);
  }
  // For a pointer event the index is a place, such as the picture or the Esc key, and not a row of
  // kDomKeys.
  void Pointer(PageEventKind kind, int place, uint64_t time_ms) { keyboard_.OnEvent({kind, 0, place}, time_ms * kMs); }
  void ReleaseAll(uint64_t time_ms) { keyboard_.OnEvent({PageEventKind::kReleaseAll, 0, 0}, time_ms * kMs); }

  WebKeyboard keyboard_;
};

TEST_F(WebKeyboardTest, PressesAndReleasesReachTheEmulatedKeyboard) {
  Key(PageEventKind::kKeyDown, "KeyA", 10);
  Key(PageEventKind::kKeyDown, "ShiftLeft", 20);
  Key(PageEventKind::kKeyUp, "KeyA", 30);
  Key(PageEventKind::kKeyUp, "ShiftLeft", 40);
  EXPECT_EQ(Scheduled(), (Lines{"10 a press", "20 lshift press", "30 a release", "40 lshift release"}));
}

TEST_F(WebKeyboardTest, AHeldKeyIsNotPressedAgainAndAReleaseNeedsItsPress) {
  // Five events leave two. The release at 5 has no press before it, the press at 20 repeats a key
  // already down, and the release at 40 comes after the key has gone up.
  Key(PageEventKind::kKeyUp, "KeyB", 5);
  Key(PageEventKind::kKeyDown, "KeyA", 10);
  Key(PageEventKind::kKeyDown, "KeyA", 20);
  Key(PageEventKind::kKeyUp, "KeyA", 30);
  Key(PageEventKind::kKeyUp, "KeyA", 40);
  EXPECT_EQ(Scheduled(), (Lines{"10 a press", "30 a release"}));
}

TEST_F(WebKeyboardTest, CtrlWithPauseOrScrollLockIsTheBreakKey) {
  Key(PageEventKind::kKeyDown, "ControlLeft", 10, kPageEventCtrl);
  Key(PageEventKind::kKeyDown, "Pause", 20, kPageEventCtrl);
  // Carries no Ctrl flag, yet must release ctrl-break. The keyboard has to go by the key that the
  // press produced; working it out again from this event would release pause and leave ctrl-break
  // down.
  Key(PageEventKind::kKeyUp, "Pause", 30);
  Key(PageEventKind::kKeyDown, "ScrollLock", 40, kPageEventCtrl);
  Key(PageEventKind::kKeyUp, "ScrollLock", 50);
  Key(PageEventKind::kKeyUp, "ControlLeft", 60);
  Key(PageEventKind::kKeyDown, "Pause", 70);
  EXPECT_EQ(Scheduled(), (Lines{"10 lctrl press", "20 ctrl-break press", "30 ctrl-break release", "40 ctrl-break press",
                                "50 ctrl-break release", "60 lctrl release", "70 pause press"}));
}

TEST_F(WebKeyboardTest, APressAndReleaseAtOneRefreshAreHeldAsLongAsATap) {
  Key(PageEventKind::kKeyDown, "Space", 10);
  // A release at the same time as its press would leave a program that polls once a refresh no
  // chance to see the key. It is moved to 100 ms after the press, from 10 to 110, while the
  // release 14 ms after its press below keeps its time.
  Key(PageEventKind::kKeyUp, "Space", 10);
  Key(PageEventKind::kKeyDown, "KeyQ", 200);
  Key(PageEventKind::kKeyUp, "KeyQ", 214);  // the next refresh: seen by a poll, left alone
  Pointer(PageEventKind::kPointerDown, kPointerEscKey, 300);
  Pointer(PageEventKind::kPointerUp, kPointerEscKey, 300);
  EXPECT_EQ(Scheduled(), (Lines{"10 space press", "110 space release", "200 q press", "214 q release", "300 esc press",
                                "400 esc release"}));
}

TEST_F(WebKeyboardTest, ThePictureAndTheEscKeyHoldEscEachOnItsOwn) {
  Pointer(PageEventKind::kPointerDown, kPointerPicture, 10);
  Pointer(PageEventKind::kPointerDown, kPointerPicture, 20);  // a second finger
  // One release ends the hold although two presses came before it: presses on a place are not
  // counted.
  Pointer(PageEventKind::kPointerUp, kPointerPicture, 500);
  Pointer(PageEventKind::kPointerDown, kPointerEscKey, 600);
  Pointer(PageEventKind::kPointerUp, kPointerEscKey, 900);
  EXPECT_EQ(Scheduled(), (Lines{"10 esc press", "500 esc release", "600 esc press", "900 esc release"}));
}

TEST_F(WebKeyboardTest, LosingTheFocusReleasesEveryHeldKeyAndPointer) {
  Key(PageEventKind::kKeyDown, "KeyA", 10);
  Key(PageEventKind::kKeyDown, "ArrowLeft", 20);
  Pointer(PageEventKind::kPointerDown, kPointerPicture, 30);
  ReleaseAll(100);
  // Nothing is held any more after ReleaseAll, so this is dropped like any release without a
  // press, and the key does not go up twice.
  Key(PageEventKind::kKeyUp, "KeyA", 200);  // its real release came to another window
  EXPECT_EQ(Scheduled(), (Lines{"10 a press", "20 left press", "30 esc press", "100 a release", "100 left release",
                                "100 esc release"}));
}

TEST_F(WebKeyboardTest, IgnoresEventsOutsideItsTables) {
  // kDomKeyCount and kPointerCount are the first indexes past their tables, and 4095 is the
  // largest that a packed event can carry. The last two calls use valid indexes with kinds that
  // must be ignored. All of them must leave the queue empty.
  keyboard_.OnEvent({PageEventKind::kKeyDown, 0, kDomKeyCount}, 10);
  keyboard_.OnEvent({PageEventKind::kKeyDown, 0, 4095}, 10);
  keyboard_.OnEvent({PageEventKind::kPointerDown, 0, kPointerCount}, 10);
  keyboard_.OnEvent({static_cast<PageEventKind>(0), 0, 0}, 10);
  keyboard_.OnEvent({static_cast<PageEventKind>(15), 0, 0}, 10);
  EXPECT_TRUE(Scheduled().empty());
}

// Live keys written as a key script and read back give the same events in the same order:
// the script a rebuild and a shared link schedule.
TEST_F(WebKeyboardTest, LiveKeysWrittenAsAKeyScriptScheduleTheSameEvents) {
  std::vector<KeyEvent> live;
  // The lambda captures nothing and gets the list through the untyped pointer. The list therefore
  // has to stay alive for as long as events are still sent to keyboard_.
  keyboard_.OnScheduled(
      [](const KeyEvent& event, void* events) { static_cast<std::vector<KeyEvent>*>(events)->push_back(event); },
      &live);
  // The odd 7 ns would be lost if times were rounded to milliseconds or microseconds on their way
  // through the script.
  g_core.clock.now_ns = 1000000007;
  keyboard_.OnEvent({PageEventKind::kKeyDown, 0, DomKeyIndex("Space")}, 1000000007);
  keyboard_.OnEvent({PageEventKind::kKeyUp, 0, DomKeyIndex("Space")}, 1000000007);  // held as a tap
  Key(PageEventKind::kKeyDown, "ControlLeft", 1020, kPageEventCtrl);
  Key(PageEventKind::kKeyDown, "Pause", 1020, kPageEventCtrl);
  Pointer(PageEventKind::kPointerDown, kPointerPicture, 1030);
  keyboard_.OnEvent({PageEventKind::kReleaseAll, 0, 0}, 12000000000);
  // Copied before the queue is cleared below, so that the replay can be compared with it.
  const Lines scheduled = Scheduled();

  std::string script;
  for (const KeyEvent& event : live) script += (script.empty() ? "" : ",") + KeyScriptItem(event);
  // Times are written as short as they can be without loss: 1020 ms is "1.02" and 12 s is "12",
  // while 1100000007 ns keeps nine digits. That second time is the release moved to 100 ms after
  // its press, so the script holds the adjusted times, not those of the page's events.
  EXPECT_EQ(script,
            "1.000000007:down:space,1.100000007:up:space,1.02:down:lctrl,1.02:down:ctrl-break,1.03:down:esc,"
            "12:up:lctrl,12:up:ctrl-break,12:up:esc");
  std::vector<KeyEvent> read;
  std::string error;
  ASSERT_TRUE(ParseKeyScript(script, read, error)) << error;
  // Without this the replayed events would be added to the live ones still in the queue.
  g_machine.keyboard = KeyboardState{};
  ASSERT_TRUE(ScheduleKeyEvents(read, error)) << error;
  EXPECT_EQ(Scheduled(), scheduled);
}

TEST(MomentStop, StopsOnTheRefreshOnShowAtItsTimeOrAtItsNumber) {
  constexpr uint64_t kRefreshNs = 14268000;
  // A default MomentStop is switched off and lets any refresh pass.
  MomentStop none;
  EXPECT_FALSE(none.At(5, 6 * kRefreshNs));
  // The refresh at 5 x kRefreshNs is on show until the next one comes: up to just before it.
  MomentStop at_time{true, UINT64_MAX, 5 * kRefreshNs + 100};
  // At takes the number of a refresh and the time of the one after it. The target is 71340100 ns.
  // At refresh 4 the next one comes at 71340000, not yet past the target, so the run goes on; at
  // refresh 5 the next comes at 85608000, and it stops.
  EXPECT_FALSE(at_time.At(4, 5 * kRefreshNs));
  EXPECT_TRUE(at_time.At(5, 6 * kRefreshNs));
  // A target that falls exactly on refresh 6 belongs to refresh 6, not to 5: the next refresh must
  // come strictly later than the target.
  MomentStop at_next{true, UINT64_MAX, 6 * kRefreshNs};
  EXPECT_FALSE(at_next.At(5, 6 * kRefreshNs));
  EXPECT_TRUE(at_next.At(6, 7 * kRefreshNs));
  // UINT64_MAX puts the time out of reach, so the number alone decides. The two stops above do the
  // reverse with their number.
  MomentStop at_number{true, 6, UINT64_MAX};
  EXPECT_FALSE(at_number.At(5, 6 * kRefreshNs));
  EXPECT_TRUE(at_number.At(6, 7 * kRefreshNs));
}

// A query as the page's URLSearchParams gives it: names in order, repeats kept.
using QueryPairs = std::vector<std::pair<std::string, std::string>>;
// The lookup holds its own copy of the pairs, so it stays valid after the caller's temporaries are
// gone. A missing name gives an empty list, while a name given without a value gives a list with
// one empty string; switches and refusals depend on that difference.
QueryLookup Query(QueryPairs parameters) {
  return [parameters](const char* name) {
    std::vector<std::string> values;
    for (const auto& [key, value] : parameters) {
      if (key == name) values.push_back(value);
    }
    return values;
  };
}

TEST(PageOptions, ReadTheTestContractsParameters) {
  PageOptions options;
  std::string error;
  ASSERT_TRUE(ReadPageOptions(Query({}), options, error)) << error;
  EXPECT_TRUE(options.key_events.empty());
  // Without "until" the end lies at the largest time there is, which a run does not reach.
  EXPECT_EQ(options.until_ns, UINT64_MAX);
  EXPECT_FALSE(options.unpaced);
  EXPECT_FALSE(options.trace);
  EXPECT_EQ(options.look, Look::kCrt) << "the page starts in crt, as the monitor showed it";

  // Clears what the first read left, so the checks below see values from this query alone.
  options = {};
  ASSERT_TRUE(ReadPageOptions(Query({{"keys", "2:tap:space,1:down:esc"},
                                     {"until", "2.5"},
                                     {"unpaced", "1"},
                                     {"trace", ""},
                                     {"machine", "486dx2-66"},
                                     {"cycles", "020000"},
                                     {"look", "sharp"}}),
                              options, error))
      << error;
  // The tap counts as two events and "1:down:esc" as one. They come sorted by time, so Esc at 1000
  // ms is first although it is written second, and the tap's release at 2100 ms is last.
  ASSERT_EQ(options.key_events.size(), 3u);
  EXPECT_EQ(options.key_events[0].time_ns, 1000 * kMs);
  EXPECT_EQ(options.key_events[0].key, Key::kEscape);
  EXPECT_EQ(options.key_events[2].time_ns, 2100 * kMs);
  EXPECT_FALSE(options.key_events[2].pressed);
  EXPECT_EQ(options.until_ns, 2500 * kMs);
  EXPECT_TRUE(options.unpaced);
  EXPECT_TRUE(options.trace);
  EXPECT_EQ(options.machine, "486dx2-66");
  // Read as octal, "020000" would give 8192.
  EXPECT_EQ(options.cycles_per_ms, 20000u) << "decimal, as on the command line";
  EXPECT_EQ(options.look, Look::kSharp);
  const MachineConfig config = PageMachineConfig(options);
  EXPECT_EQ(config.cycles_per_ms, 20000u);
  EXPECT_EQ(config.video_bus, VideoBus::kIsa) << "the 486's bus stays";
  EXPECT_EQ(PageMachineConfig(PageOptions{}).cycles_per_ms, kDefaultMachine.cycles_per_ms);

  options = {};
  // A switch goes by its value and not by its mere presence: "0" turns it off, while "1" or an
  // empty value turns it on.
  ASSERT_TRUE(ReadPageOptions(Query({{"unpaced", "0"}, {"trace", "0"}}), options, error));
  EXPECT_FALSE(options.unpaced);
  EXPECT_FALSE(options.trace);
}

TEST(PageOptions, RefuseABadValueWithOneLineNamingIt) {
  // The values with a NUL byte are built with an explicit length, 6 and 11, because a string made
  // from a plain literal would end before that byte.
  const struct {
    QueryPairs query;
    std::string error;
  } cases[] = {
      {{{"keys", "1:down:nokey"}}, "keys: key event \"1:down:nokey\" names an unknown key \"nokey\""},
      {{{"keys", ""}}, "keys: empty key event in \"\""},
      {{{"until", "-1"}}, "until=-1: not a number of seconds"},
      {{{"until", ""}}, "until=: not a number of seconds"},
      {{{"unpaced", "yes"}}, "unpaced=yes: give 1 or 0"},
      {{{"trace", "2"}}, "trace=2: give 1 or 0"},
      {{{"machine", "8086"}}, "machine=8086: not a machine; give one of 386dx40 486dx2-66 pentium90 pentium133 fast"},
      {{{"cycles", "99"}}, "cycles=99: give a whole number of cycles a millisecond from 100 to 2000000"},
      {{{"cycles", "0x100"}}, "cycles=0x100: give a whole number of cycles a millisecond from 100 to 2000000"},
      {{{"cycles", ""}}, "cycles=: give a whole number of cycles a millisecond from 100 to 2000000"},
      {{{"look", "bogus"}}, "look=bogus: not a look; give crt or sharp"},
      {{{"look", "CRT"}}, "look=CRT: not a look; give crt or sharp"},
      {{{"look", ""}}, "look=: not a look; give crt or sharp"},
      {{{"look", "crt"}, {"look", "sharp"}}, "look is given 2 times (\"crt\", \"sharp\"); give it once"},
      // Given twice, as the command line refuses "--until 1 --until 2"; other names may repeat.
      {{{"until", "1"}, {"x", "a"}, {"until", "2"}}, "until is given 2 times (\"1\", \"2\"); give it once"},
      {{{"trace", ""}, {"trace", "1"}, {"trace", "0"}}, "trace is given 3 times (\"\", \"1\", \"0\"); give it once"},
      // A NUL byte would cut the value, and the error line naming it, short.
      {{{"machine", std::string("fast\0x", 6)}}, "machine: the value holds a NUL byte"},
      {{{"keys", std::string("1:down:esc\0", 11)}}, "keys: the value holds a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    PageOptions options;
    std::string error;
    EXPECT_FALSE(ReadPageOptions(Query(c.query), options, error));
    // Compares the whole line, so a change to the wording, the list of machines or the range of
    // cycles has to be made here too.
    EXPECT_EQ(error, c.error);
  }
}

TEST(PageOptions, NameTheParametersTheyDoNotKnowAndTheKnownOnes) {
  // Spelled out instead of being built from the options table, so adding, renaming or reordering a
  // page parameter shows up here.
  const std::string known = "; the page knows keys, until, machine, cycles, unpaced, trace, look";
  const struct {
    std::vector<std::string> names;
    std::string note;
  } cases[] = {
      {{}, ""},
      {{"keys", "until", "machine", "cycles", "unpaced", "trace", "look"}, ""},
      {{"untill"}, "unknown parameter left out: \"untill\"" + known},
      // Case-sensitive, as on the command line; each named once, in the query's order.
      {{"KEYS", "until", "Trace", "KEYS"}, "unknown parameters left out: \"KEYS\", \"Trace\"" + known},
      // What shared links pick up elsewhere is named too; the run goes on without it.
      {{"utm_source", "fbclid"}, "unknown parameters left out: \"utm_source\", \"fbclid\"" + known},
      // Quoted as every message quotes what the user gave: one line.
      {{"a\nb"}, "unknown parameter left out: " + QuotedText("a\nb") + known},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    // An empty note means there is nothing to report. "KEYS" appears twice in its query and once
    // in the note, and "parameters" is used when more than one name is listed.
    EXPECT_EQ(UnknownParametersNote(c.names), c.note);
    EXPECT_EQ(c.note.find('\n'), std::string::npos);
  }
}

}  // namespace
