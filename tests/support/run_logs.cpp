// Reading the trace and the port log of a headless run.
#include "tests/support/run_logs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

// Each line holds five tab-separated fields, the first two decimal and the last three hexadecimal.
// A malformed line ends the reading, and the entries before it are still returned.
std::vector<TraceEntry> ReadTrace(const std::string& path) {
  std::vector<TraceEntry> trace;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    TraceEntry e;
    // %llu needs unsigned long long, which need not be the same type as uint64_t, so the values go
    // through these temporaries.
    unsigned long long number = 0, time_ns = 0;
    if (std::sscanf(line.c_str(), "%llu\t%llu\t%x\t%x\t%x", &number, &time_ns, &e.mode, &e.pixels_crc, &e.dac_crc) !=
        5) {
      ADD_FAILURE() << path << ": bad trace line \"" << line << "\"";
      break;
    }
    e.number = number;
    e.time_ns = time_ns;
    trace.push_back(e);
  }
  return trace;
}

std::vector<PortSample> ReadPortLog(const std::string& path) {
  std::vector<PortSample> reads;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    unsigned long long time_ns = 0;
    unsigned value = 0;
    if (std::sscanf(line.c_str(), "%llu\t%x", &time_ns, &value) != 2) {
      ADD_FAILURE() << path << ": bad port log line \"" << line << "\"";
      break;
    }
    // The value is read as hexadecimal and the cast keeps its low eight bits: "1ff" would be
    // stored as ff.
    reads.push_back({time_ns, static_cast<uint8_t>(value)});
  }
  return reads;
}
