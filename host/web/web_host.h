// main() of both pages: the query, the machine, and the run in the page's canvas.
#pragma once

#include "host/shared/program_info.h"

// Runs the program once in the page; returns its exit status.
int RunWebPage(const ProgramInfo& program);
