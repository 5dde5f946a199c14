// The window's own fullscreen placement where no window manager does it, and the size the
// picture is laid out in.
#include "host/window/bare_fullscreen.h"

#ifdef VKR_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace {

#ifdef VKR_HAVE_X11
struct XWindow {
  Display* display = nullptr;
  Window window = 0;
};

XWindow XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

// The window named by `property` on `window`, or 0.
Window WindowProperty(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  Window found = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &left, &data) ==
          Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
    found = *reinterpret_cast<Window*>(data);
  }
  if (data != nullptr) XFree(data);
  return found;
}

// A window manager that follows the desktop conventions names its check window on the root
// window and on that window itself; a name left behind by one that ended is not.
bool WindowManagerRuns(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  const Window manager = WindowProperty(display, DefaultRootWindow(display), check);
  return manager != 0 && WindowProperty(display, manager, check) == manager;
}

// Where the window was before the host made it cover the screen.
struct Placement {
  bool saved = false;
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
};
Placement g_windowed;
#endif

}  // namespace

void PlaceForFullscreen(SDL_Window* window, bool fullscreen) {
#ifdef VKR_HAVE_X11
  const XWindow x = XWindowOf(window);
  if (x.display == nullptr || WindowManagerRuns(x.display)) return;
  if (!fullscreen) {
    if (!g_windowed.saved) return;
    g_windowed.saved = false;
    XMoveResizeWindow(x.display, x.window, g_windowed.x, g_windowed.y, g_windowed.width, g_windowed.height);
    XFlush(x.display);
    return;
  }
  SDL_Rect bounds{};
  const int index = SDL_GetWindowDisplayIndex(window);
  if (index < 0 || SDL_GetDisplayBounds(index, &bounds) != 0) return;
  XWindowAttributes attributes;
  if (!g_windowed.saved && XGetWindowAttributes(x.display, x.window, &attributes) != 0) {
    // With no window manager the window's parent is the root: its position is the screen's.
    g_windowed = {true, attributes.x, attributes.y, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height)};
  }
  XMoveResizeWindow(x.display, x.window, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                    static_cast<unsigned>(bounds.h));
  XRaiseWindow(x.display, x.window);
  XFlush(x.display);
#else
  (void)window;
  (void)fullscreen;
#endif
}

bool VisibleOutputSize(SDL_Window* window, SDL_Renderer* renderer, int* width, int* height) {
  if (SDL_GetRendererOutputSize(renderer, width, height) != 0) return false;
#ifdef VKR_HAVE_X11
  const XWindow x = XWindowOf(window);
  XWindowAttributes attributes;
  // A window of SDL's size in pixels (no scaling for high density, as on X11).
  int points_width = 0, points_height = 0;
  SDL_GetWindowSize(window, &points_width, &points_height);
  if (x.display != nullptr && points_width == *width && points_height == *height &&
      XGetWindowAttributes(x.display, x.window, &attributes) != 0) {
    if (attributes.width > 0 && attributes.width < *width) *width = attributes.width;
    if (attributes.height > 0 && attributes.height < *height) *height = attributes.height;
  }
#else
  (void)window;
#endif
  return true;
}
