// Fuzzes the key-script parser and the parser of emulated seconds with any bytes. Each gives
// a clean error (with a message) or a valid result, the same for the same text; a parsed
// script holds known keys in time order, and written back in the plain
// SECONDS:down|up:KEY form (where its times have one) it parses to the same events; seconds written back with all nine
// decimals parse to the same nanoseconds and agree with the decimal number the text is.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/shared/key_script.h"
#include "pc/model/emulated_pc.h"

namespace {

// Nine digits of whole seconds and nine of fraction; a tap's release may come a hold later.
constexpr uint64_t kLatestTimeNs = 999999999999999999ULL;
constexpr uint64_t kLatestEventNs = kLatestTimeNs + kTapHoldNs;

[[noreturn]] void Violation(const char* what, const std::string& text) {
  std::fprintf(stderr, "violation: %s\ninput: \"%s\"\n", what, text.c_str());
  std::abort();
}

bool SameEvents(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].time_ns != b[i].time_ns || a[i].key != b[i].key || a[i].pressed != b[i].pressed) return false;
  }
  return true;
}

void CheckSeconds(const std::string& text) {
  uint64_t ns = 0;
  if (!ParseSeconds(text, ns)) return;
  if (ns > kLatestTimeNs) Violation("seconds beyond nine digits", text);
  uint64_t again = 0;
  if (!ParseSeconds(SecondsText(ns), again) || again != ns) Violation("seconds do not round-trip", text);
  // An accepted text is a plain decimal number: strtod reads the same value.
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) Violation("accepted seconds that are not a plain decimal number", text);
  if (std::fabs(seconds * 1e9 - static_cast<double>(ns)) > 1e-6 * static_cast<double>(ns) + 1.0) {
    Violation("seconds parsed to a different value", text);
  }
}

void CheckScript(const std::string& script) {
  std::vector<KeyEvent> events;
  std::string error;
  const bool parsed = ParseKeyScript(script, events, error);
  std::vector<KeyEvent> again;
  std::string error_again;
  if (ParseKeyScript(script, again, error_again) != parsed || !SameEvents(events, again) || error != error_again) {
    Violation("the same script parsed differently", script);
  }
  if (!parsed) {
    if (error.empty()) Violation("rejected without a message", script);
    return;
  }
  if (events.empty()) Violation("accepted a script without events", script);
  std::string canonical;
  for (size_t i = 0; i < events.size(); ++i) {
    const KeyEvent& e = events[i];
    if (e.key == Key::kNone || static_cast<int>(e.key) >= static_cast<int>(Key::kCount)) {
      Violation("an event with no valid key", script);
    }
    if (e.time_ns > kLatestEventNs) Violation("an event beyond the latest time a script can give", script);
    if (i > 0 && e.time_ns < events[i - 1].time_ns) Violation("events out of time order", script);
    if (i > 0) canonical += ',';
    canonical += SecondsText(e.time_ns) + (e.pressed ? ":down:" : ":up:") + KeyName(e.key);
  }
  // The release of a tap in the last tenth of a second of the range has no written form.
  if (events.back().time_ns > kLatestTimeNs) return;
  std::vector<KeyEvent> reparsed;
  if (!ParseKeyScript(canonical, reparsed, error))
    Violation(("written back, does not parse: " + error).c_str(), script);
  if (!SameEvents(events, reparsed)) Violation("written back, parses to other events", script);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckSeconds(text);
  CheckScript(text);
  return 0;
}
