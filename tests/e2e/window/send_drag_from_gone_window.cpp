// Starts a drag over an X11 window (XdndEnter, with more than three types) from a source
// window that no longer exists, for the window test: the window's client looks up the
// source's type list and gets a BadWindow error about that other window, not its own.
//
//   send_drag_from_gone_window <window id>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: send_drag_from_gone_window <window id>\n");
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "send_drag_from_gone_window: cannot open the display\n");
    return 1;
  }
  // A window made and destroyed at once: its id names nothing on the server.
  const Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display, gone);
  XSync(display, False);
  constexpr long kXdndVersion = 5;
  constexpr long kMoreThanThreeTypes = 1;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "XdndEnter", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(gone);
  event.xclient.data.l[1] = (kXdndVersion << 24) | kMoreThanThreeTypes;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0 ? 0 : 1;
}
