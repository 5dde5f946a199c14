// Claims to be a window manager, as the desktop conventions have one say so (a check window
// named on the root window and on itself), and acts on nothing: a manager that ignores the
// window's fullscreen request. Prints "ready" once the claim stands, then waits to be ended.
//
//   idle_window_manager
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "idle_window_manager: cannot open the display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  Window check = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom property = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  for (const Window on : {root, check}) {
    XChangeProperty(display, on, property, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&check), 1);
  }
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  pause();
  return 0;
}
