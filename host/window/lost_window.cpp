// An X error handler that keeps errors about missing windows and drawables from ending the
// process; whether the window itself is gone is then asked of the X server.
#include "host/window/lost_window.h"

#ifdef VKR_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace {

#ifdef VKR_HAVE_X11
Display* g_display = nullptr;
SDL_Window* g_window = nullptr;
XErrorHandler g_previous = nullptr;
// Errors SDL's drawing met (the window, or the drawables it draws through, are gone).
volatile bool g_suspect = false;
bool g_lost = false;
volatile bool g_connection_lost = false;

int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    g_suspect = true;
    return 0;
  }
  return g_previous != nullptr ? g_previous(display, error) : 0;
}

// Xlib calls these when the connection breaks: the first instead of its message, the second
// instead of exit(). Once they return, Xlib marks the connection dead and its calls do nothing.
int OnXConnectionLost(Display*) {
  g_connection_lost = true;
  return 0;
}

void OnXConnectionLostExit(Display*, void*) { g_connection_lost = true; }
#endif

}  // namespace

void WatchForLostWindow(SDL_Window* window) {
#ifdef VKR_HAVE_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_display = info.info.x11.display;
  g_window = window;
  XErrorHandler previous = XSetErrorHandler(OnXError);
  if (previous != OnXError) g_previous = previous;
  XSetIOErrorHandler(OnXConnectionLost);
  XSetIOErrorExitHandler(g_display, OnXConnectionLostExit, nullptr);
#else
  (void)window;
#endif
}

bool WindowWasLost() {
#ifdef VKR_HAVE_X11
  if (g_connection_lost) return true;
  if (g_lost || !g_suspect || g_display == nullptr) return g_lost;
  g_suspect = false;
  // The X window of now: a renderer that needs another visual (GL) makes SDL destroy the
  // first one and create another.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(g_window, &info)) return g_lost;
  XWindowAttributes attributes;
  g_lost = XGetWindowAttributes(g_display, info.info.x11.window, &attributes) == 0;
  return g_lost;
#else
  return false;
#endif
}

bool XServerWasLost() {
#ifdef VKR_HAVE_X11
  return g_connection_lost;
#else
  return false;
#endif
}

void StopWatchingWindow() {
#ifdef VKR_HAVE_X11
  if (g_display != nullptr && !g_connection_lost) XSync(g_display, False);
  g_display = nullptr;
  g_window = nullptr;
#endif
}
