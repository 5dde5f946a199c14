// A window destroyed outright by another X client (xkill, xdotool windowclose, a window
// manager's forced close) gets no close request: the next X call on it fails, and Xlib's
// default handler ends the process at once with status 1. After WatchForLostWindow the
// errors about that window are noted instead, and the run ends as for a closed window.
//
// A lost connection to the X server (it ended or crashed) would also end the process there,
// with Xlib's own message and status 1, on any of SDL's connections and at any moment. While
// the run goes on it is noted instead: the dead connection's calls do nothing, and the run
// ends at its next refresh, its outputs kept. Where no refresh would come (while the window
// opens or closes, or on a connection that is not the window's), it ends the process from
// Xlib's handler after the host's ending has completed the outputs: a wait of SDL's on the
// dead connection (for the window's unmapping, say) would never return.
//
// A thread watches the window's connection for the server's hang-up, so that a stop signal
// and the server's end are told apart in the order they came, however close together.
#pragma once

#include <SDL_video.h>

#include <functional>

// Before SDL opens its connections: Xlib's I/O error handler is ours from here on. A lost
// connection that cannot stop the run at a refresh (see XServerLossStopsTheRun) ends the
// process through `ending`, which completes what must be completed and gives the exit
// status; without one the status is that of a closed window.
void WatchForLostXServer();
void SetLostXServerEnding(std::function<int()> ending);
// After the window is created; does nothing for a window that is not an X11 one.
void WatchForLostWindow(SDL_Window* window);
// Whether the window's connection may go dead and the run stop at its next refresh (true
// once the window is open; false from the start of its closing).
void XServerLossStopsTheRun(bool stops);
// True once the window is gone, or the connection to its X server.
bool WindowWasLost();
bool XServerWasLost();
// Whether a stop signal was pending when the X server was found gone: it came first.
bool StopCameBeforeXServerLoss();
// After SDL_DestroyWindow and before SDL_Quit, which puts Xlib's own handler back: takes
// in the errors that destroying a lost window gave.
void StopWatchingWindow();
