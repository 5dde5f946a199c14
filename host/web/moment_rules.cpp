// The key script items of live keys.
#include "host/web/moment_rules.h"

#include "host/shared/key_script.h"

// Trims the nine-digit time to its shortest exact form; the point stops the zero stripping, so
// "10.000000000" becomes "10", not "1".
std::string KeyScriptItem(const KeyEvent& event) {
  std::string seconds = SecondsText(event.time_ns);  // "12.500000000"
  while (seconds.back() == '0') seconds.pop_back();
  if (seconds.back() == '.') seconds.pop_back();
  return seconds + (event.pressed ? ":down:" : ":up:") + KeyName(event.key);
}
