// Parsing of key scripts and of emulated times given in seconds.
#include "host/shared/key_script.h"

#include <algorithm>
#include <cstdio>

// Works in whole numbers, so no rounding creeps in: "12.3457" gives 12 * 1000000000 + 345700000 =
// 12345700000. On failure `nanoseconds` is left alone.
bool ParseSeconds(const std::string& text, uint64_t& nanoseconds) {
  const size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  // Only the first point splits the text; a second one lands in the fraction and fails the digit
  // test, so "1.2.3" is refused.
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return false;
  // Either side of the point may be empty, not both: ".5" and "5." read as 0.5 and 5.
  if (whole.size() > 9 || fraction.size() > 9) return false;  // up to 31 years, to the ns
  const auto digits = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(whole) || !digits(fraction)) return false;
  // std::stoull throws on an empty string, hence the test. Nine digits on each side keep the sum
  // below 10^18, well within 64 bits.
  uint64_t value = whole.empty() ? 0 : std::stoull(whole) * 1000000000ULL;
  std::string padded = fraction;
  // Zeros on the right turn the fraction into nanoseconds: "5" becomes 500000000, and an empty
  // fraction becomes 0.
  padded.resize(9, '0');
  value += std::stoull(padded);
  nanoseconds = value;
  return true;
}

// The fraction always has nine digits, so ParseSeconds reads the same value back while the whole
// part has at most nine.
std::string SecondsText(uint64_t nanoseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%09llu", static_cast<unsigned long long>(nanoseconds / 1000000000ULL),
                static_cast<unsigned long long>(nanoseconds % 1000000000ULL));
  return text;
}

// Appends to `events` and sorts the whole vector at the end. After a failure the events of the
// earlier items remain in it, unsorted.
bool ParseKeyScript(const std::string& script, std::vector<KeyEvent>& events, std::string& error) {
  // One comma may open or close the script, as when a script is put together item by item;
  // an empty item between two events, or a script of nothing but a comma, is refused.
  size_t start = !script.empty() && script.front() == ',' ? 1 : 0;
  // `stop` is where the last item ends. For "," start and stop are both 1, so the loop runs once,
  // finds an empty item and refuses it.
  const size_t stop = script.size() > start && script.back() == ',' ? script.size() - 1 : script.size();
  while (start <= stop) {
    size_t end = script.find(',', start);
    if (end == std::string::npos || end > stop) end = stop;
    const std::string item = script.substr(start, end - start);
    start = end + 1;
    if (item.empty()) {
      error = "empty key event in \"" + script + "\"";
      return false;
    }
    const size_t first = item.find(':');
    // A missing first colon leaves `second` at npos too, so one test covers both.
    const size_t second = first == std::string::npos ? first : item.find(':', first + 1);
    if (second == std::string::npos) {
      error = "key event \"" + item + "\" is not SECONDS:ACTION:KEY";
      return false;
    }
    uint64_t time_ns = 0;
    if (!ParseSeconds(item.substr(0, first), time_ns)) {
      error = "key event \"" + item + "\" has a bad time \"" + item.substr(0, first) + "\"";
      return false;
    }
    const std::string action = item.substr(first + 1, second - first - 1);
    const std::string name = item.substr(second + 1);
    const Key key = KeyFromName(name.c_str());
    if (key == Key::kNone) {
      error = "key event \"" + item + "\" names an unknown key \"" + name + "\"";
      return false;
    }
    if (action == "down") {
      events.push_back({time_ns, key, true});
    } else if (action == "up") {
      events.push_back({time_ns, key, false});
    } else if (action == "tap") {
      events.push_back({time_ns, key, true});
      // The release may fall after the time of the next item, one reason for the sort below.
      events.push_back({time_ns + kTapHoldNs, key, false});
    } else {
      error = "key event \"" + item + "\" has an unknown action \"" + action + "\" (down, up or tap)";
      return false;
    }
    if (end == script.size()) break;
  }
  // Stable, so that events at the same time keep the order of the script, such as a release before
  // a new press.
  std::stable_sort(events.begin(), events.end(),
                   [](const KeyEvent& a, const KeyEvent& b) { return a.time_ns < b.time_ns; });
  return true;
}

// Stops at the first event refused; those before it stay queued.
bool ScheduleKeyEvents(const std::vector<KeyEvent>& events, std::string& error) {
  for (const KeyEvent& event : events) {
    if (!ScheduleKeyEvent(event)) {
      error = "more than " + std::to_string(kMaxPendingKeyEvents) + " key events";
      return false;
    }
  }
  return true;
}
