// The looks' names, in a file of their own: a host that only reads a look's name (the page's
// program module) links none of the pass.
#include "host/look/monitor_look.h"

const char* LookName(Look look) { return look == Look::kSharp ? "sharp" : "crt"; }

bool LookFromName(std::string_view name, Look& look) {
  if (name == "crt") {
    look = Look::kCrt;
    return true;
  }
  if (name == "sharp") {
    look = Look::kSharp;
    return true;
  }
  return false;
}
