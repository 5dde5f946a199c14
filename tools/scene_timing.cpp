// scene_timing: the intro's scene passes and white flashes on the emulated PC at a CPU speed,
// to set beside INTRO.EXE's in DOSBox (build/release/bin/dosbox_speed, cycles=fixed N).
//   scene_timing --cycles 20000 [--video-bus none] [--rom-font FILE] [--passes 4]
//   scene_timing --machine pentium90
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "host/run/glyph_table_file.h"
#include "tools/scene_passes.h"

int main(int argc, char** argv) {
  CLI::App app{"Times the intro's scene passes (201 frames) and white flashes on the emulated PC", "scene_timing"};
  // Zero means the option was not given; the range check below starts at 100, so a user cannot
  // enter it.
  uint32_t cycles = 0;
  std::string machine, bus = "none", rom_font;
  int passes = 4;
  app.add_option("--machine", machine,
                 "A machine of --machine (its cycles and bus) instead of --cycles and --video-bus");
  app.add_option("--cycles", cycles, "CPU speed in cycles a millisecond")->check(CLI::Range(100, 2000000));
  app.add_option("--video-bus", bus, "isa, pci or none")
      ->capture_default_str()
      ->check(CLI::IsMember({"isa", "pci", "none"}));
  app.add_option("--rom-font", rom_font, "A 4096-byte 8x16 glyph table (DOSBox's, as ROMFONT.EXE writes it)");
  app.add_option("--passes", passes, "Passes to time after the first flash")
      ->capture_default_str()
      ->check(CLI::Range(1, 20));
  // On a parse error or a help request this macro prints the message and returns from main.
  CLI11_PARSE(app, argc, argv);
  GlyphTable font{};
  MachineConfig config;
  if (!machine.empty()) {
    const MachinePreset* preset = FindMachinePreset(machine.c_str());
    if (preset == nullptr) {
      std::fprintf(stderr, "scene_timing: --machine: no machine %s\n", machine.c_str());
      return 2;
    }
    config = MachineConfigFor(*preset);
    // The preset replaces whatever --video-bus said, and bus is updated so that the heading names
    // the bus really used.
    bus = VideoBusOf(preset->bus).name;
  } else {
    // The parser has already limited bus to isa, pci or none, so the lookup result is used
    // directly.
    config.video_bus = FindVideoBus(bus.c_str())->bus;
  }
  // Comes after the preset, so --cycles given along with --machine replaces the preset's speed and
  // keeps its bus. With neither option the speed stays at the MachineConfig default.
  if (cycles != 0) config.cycles_per_ms = cycles;
  if (!rom_font.empty()) {
    std::string error;
    if (!ReadGlyphTableFile(rom_font, font, error)) {
      std::fprintf(stderr, "scene_timing: --rom-font: %s\n", error.c_str());
      return 2;
    }
    config.rom_font_8x16 = font.bytes;
  }
  std::printf("cycles %u, bus %s: scene, flash before it (s, refreshes), pass of 201 frames (s)\n",
              config.cycles_per_ms, bus.c_str());
  // The whole run finishes before the first row is printed. With 4 passes the intro is stopped at
  // the end of the fifth flash, since that flash closes the fourth pass; each row pairs a flash
  // with the pass after it. A run that ends sooner gives fewer rows.
  for (const ScenePass& pass : MeasureScenePasses(config, passes)) {
    std::printf("%-9s  %.3f %3d  %.3f\n", pass.title ? "title" : "greetings", pass.flash_s, pass.flash_refreshes,
                pass.pass_s);
  }
  return 0;
}
