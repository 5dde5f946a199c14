// One file, one role: no two of a run's inputs and outputs may be the same file, whatever
// names they use for it (links, "./", another path to the folder), or the outputs would
// overwrite each other or the input they read. Regular files and names yet to be created
// count, and so do standard output and error when they are regular files; devices, FIFOs
// and sockets (/dev/null, a pipe) may take more than one. The --frames folder belongs to
// the frames: nothing else may be named inside it. A window run's capture folder (--capture-dir,
// or its default) is an output too: not the --frames folder nor inside it, and holding none
// of the named outputs.
#pragma once

#include "host/run/options.h"

// False after one line on stderr naming both options.
bool CheckDistinctFiles(const HostOptions& options, const ProgramInfo& program);
