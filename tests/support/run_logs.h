// Test support: the logs a headless run writes, read back (--trace and --port-log).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One refresh: number, emulated time, video mode, CRC-32 of the picture and of the DAC.
struct TraceEntry {
  uint64_t number = 0;
  uint64_t time_ns = 0;
  unsigned mode = 0;
  uint32_t pixels_crc = 0;
  uint32_t dac_crc = 0;
  bool operator==(const TraceEntry& o) const {
    return number == o.number && time_ns == o.time_ns && mode == o.mode && pixels_crc == o.pixels_crc &&
           dac_crc == o.dac_crc;
  }
};

struct PortSample {
  uint64_t time_ns = 0;
  uint8_t value = 0;
};

// Fails the current test on a malformed line.
std::vector<TraceEntry> ReadTrace(const std::string& path);
std::vector<PortSample> ReadPortLog(const std::string& path);
