// The interrupt 10h services that programs call through the platform interface.
#include "pc/model/machine.h"
#include "pc/model/video_bios.h"
#include "pc/pc.h"

void BiosSetVideoMode(uint8_t mode) { VideoBiosSetMode(g_machine, mode); }

void BiosGetRomFont8x16(uint16_t& segment, uint16_t& offset) { VideoBiosFontAddress(0x06, segment, offset); }
