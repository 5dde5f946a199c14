// Reading of the page's query parameters with the command line's own parsers.
#include "host/web/page_options.h"

#include "host/common/key_script.h"

namespace {

// "1" or "0"; a switch given without a value ("?trace") is on.
bool ReadSwitch(const QueryLookup& query, const char* name, bool& on, std::string& error) {
  std::string value;
  if (!query(name, value)) return true;
  if (value.empty() || value == "1") {
    on = true;
  } else if (value == "0") {
    on = false;
  } else {
    error = std::string(name) + "=" + value + ": give 1 or 0";
    return false;
  }
  return true;
}

}  // namespace

bool ReadPageOptions(const QueryLookup& query, PageOptions& options, std::string& error) {
  std::string value;
  if (query("keys", value)) {
    std::string script_error;
    if (!ParseKeyScript(value, options.key_events, script_error)) {
      error = "keys: " + script_error;
      return false;
    }
  }
  if (query("until", value) && !ParseSeconds(value, options.until_ns)) {
    error = "until=" + value + ": not a number of seconds";
    return false;
  }
  return ReadSwitch(query, "unpaced", options.unpaced, error) && ReadSwitch(query, "trace", options.trace, error);
}
