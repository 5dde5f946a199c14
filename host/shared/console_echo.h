// Echoes what the program writes to the DOS console onto the host's standard output.
#pragma once

#include <cstdint>

// CR is dropped and LF ends the line; code page 437 characters become UTF-8.
void EchoConsoleByte(uint8_t character);
