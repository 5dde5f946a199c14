// The process's standard streams: open before any file is, and writes to standard output
// that notice a failure (a full disk, a reader that went away).
#pragma once

#include <cstddef>
#include <string>

// Opens /dev/null onto each of descriptors 0-2 that is closed, so that no output file
// takes the place of standard output or error (and gets their lines). A standard output
// found closed stays an unwritable one: what is written to it is lost, with EBADF.
void OpenMissingStandardStreams();

// Standard output for the console echo and the window's capture lines. After the first
// failure nothing more is written and StandardOutputError() gives its errno value.
void WriteStandardOutput(const char* text, size_t size);
void FlushStandardOutput();
int StandardOutputError();
// The line saying that standard output failed, why, and the start of the text that was
// lost: "cannot write to standard output: it is closed; lost: \"Pralk and...\"".
std::string StandardOutputProblem();
