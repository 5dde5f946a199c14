// A window destroyed outright by another X client (xkill, xdotool windowclose, a window
// manager's forced close) gets no close request: the next X call on it fails, and Xlib's
// default handler ends the process at once with status 1. After WatchForLostWindow the
// errors about that window are noted instead, and the run ends as for a closed window. A
// lost connection to the X server (it ended or crashed) would also end the process there,
// with Xlib's own message: it too is noted, the dead connection's calls do nothing, and the
// run ends the same way, its outputs kept.
#pragma once

#include <SDL_video.h>

// After the window is created; does nothing for a window that is not an X11 one.
void WatchForLostWindow(SDL_Window* window);
// True once the window is gone, or the connection to its X server.
bool WindowWasLost();
bool XServerWasLost();
// After SDL_DestroyWindow and before SDL_Quit, which puts Xlib's own handler back: takes
// in the errors that destroying a lost window gave.
void StopWatchingWindow();
