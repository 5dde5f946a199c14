// Key scripts: "SECONDS:down:KEY,SECONDS:up:KEY,SECONDS:tap:KEY" at emulated seconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/model/emulated_pc.h"

constexpr uint64_t kTapHoldNs = 100000000;  // a tap holds the key for 0.1 s

// Parses a decimal number of seconds ("12", "0.5", "1.000000001") into nanoseconds exactly.
bool ParseSeconds(const std::string& text, uint64_t& nanoseconds);
// The other way: whole seconds, a point and nine digits ("12.500000000"), which ParseSeconds
// reads back exactly for up to nine digits of seconds.
std::string SecondsText(uint64_t nanoseconds);

// Appends the script's events; on a bad item returns false and names it in `error`.
bool ParseKeyScript(const std::string& script, std::vector<KeyEvent>& events, std::string& error);

// Queues the events on the emulated keyboard; false with `error` naming the limit when it
// cannot hold them all.
bool ScheduleKeyEvents(const std::vector<KeyEvent>& events, std::string& error);
