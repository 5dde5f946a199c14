// The configuration text, one section after another as DOSBox writes them.
#include "harness/dosbox/dosbox_config.h"

// Builds the text by appending sections in order, leaving out the mapperfile and captures lines
// when their fields are empty. Values go in unescaped, so the caller must keep line breaks out of
// them, and quotes out of drive_c.
std::string DosBoxConfiguration(const DosBoxConfig& config) {
  std::string text = "[sdl]\nfullscreen=false\noutput=surface\nautolock=false\n";
  if (!config.mapper_file.empty()) text += "mapperfile=" + config.mapper_file + "\n";
  text += "[dosbox]\nmachine=" + config.machine + "\nmemsize=16\n";
  if (!config.captures.empty()) text += "captures=" + config.captures + "\n";
  text += "[render]\nframeskip=0\naspect=false\nscaler=" + config.scaler + "\n";
  if (config.cycles > 0) {
    text += "[cpu]\ncore=normal\ncputype=auto\ncycles=fixed " + std::to_string(config.cycles) + "\n";
  } else {
    text += "[cpu]\ncore=dynamic\ncputype=auto\ncycles=max\n";
  }
  text +=
      "[mixer]\nnosound=true\n"
      "[midi]\nmpu401=none\nmididevice=none\n"
      "[sblaster]\nsbtype=none\noplmode=none\n"
      "[gus]\ngus=false\n"
      "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
      "[joystick]\njoysticktype=none\n"
      "[serial]\nserial1=disabled\nserial2=disabled\n"
      "[dos]\nxms=false\nems=false\numb=false\nkeyboardlayout=none\n"
      "[ipx]\nipx=false\n"
      "[autoexec]\n";
  // These lines belong to [autoexec] because its header was appended last. The switch to c:
  // precedes the caller's lines, so they start on the mounted drive.
  text += "mount c \"" + config.drive_c + "\"\nc:\n";
  for (const std::string& line : config.autoexec) text += line + "\n";
  if (config.exit_after) text += "exit\n";
  return text;
}
