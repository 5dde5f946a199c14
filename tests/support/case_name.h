// Test support: a parameterised case's name made from readable text.
#pragma once

#include <cctype>
#include <string>

// GoogleTest takes letters, digits and '_' in a case's name: each run of other characters
// becomes one '_', none at either end ("960x720 -> smooth" gives "960x720_smooth").
inline std::string CaseName(const std::string& text) {
  std::string name;
  bool gap = false;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      if (gap && !name.empty()) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name.empty() ? "_" : name;
}
