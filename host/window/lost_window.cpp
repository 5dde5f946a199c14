// An X error handler that keeps errors about missing windows and drawables from ending the
// process; whether the window itself is gone is then asked of the X server. An I/O error
// handler and a watching thread for the server's end.
#include "host/window/lost_window.h"

#include <atomic>
#include <utility>

#ifdef VKR_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include "host/files_and_signals/stop_signals.h"
#include "host/files_and_signals/temporary_files.h"
#include "host/shared/exit_status.h"
#endif

namespace {

#ifdef VKR_HAVE_X11
Display* g_display = nullptr;
SDL_Window* g_window = nullptr;
XErrorHandler g_previous = nullptr;
// Errors SDL's drawing met (the window, or the drawables it draws through, are gone).
volatile bool g_suspect = false;
bool g_lost = false;
std::function<int()> g_ending;
std::atomic<bool> g_loss_stops_run{false};

// How the server's end was first seen: 0 not yet, else kNoStopYet or kStopCameFirst.
constexpr int kNoStopYet = 1;
constexpr int kStopCameFirst = 2;
std::atomic<int> g_server_gone{0};

// A stop signal that came, delivered or still pending for the process.
bool StopSignalCame() {
  if (PendingStopStatus() != 0) return true;
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    if (sigismember(&pending, signal_number) == 1) return true;
  }
  return false;
}

void NoteServerGone() {
  int none = 0;
  g_server_gone.compare_exchange_strong(none, StopSignalCame() ? kStopCameFirst : kNoStopYet);
}

// Waits on the window's connection for the server's hang-up (never reads from it).
class HangUpWatch {
 public:
  ~HangUpWatch() {
    if (thread_.joinable()) thread_.detach();  // the process ends without closing the window
  }
  void Start(int connection) {
    if (thread_.joinable() || pipe(wake_) != 0) return;
    thread_ = std::thread([this, connection] {
      pollfd fds[2] = {{connection, POLLRDHUP, 0}, {wake_[0], POLLIN, 0}};
      int ready = 0;
      do {
        ready = poll(fds, 2, -1);
      } while (ready < 0 && errno == EINTR);
      if (ready > 0 && fds[0].revents != 0) NoteServerGone();
    });
  }
  void Stop() {
    if (!thread_.joinable()) return;
    const char byte = 0;
    while (write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    close(wake_[0]);
    close(wake_[1]);
  }

 private:
  std::thread thread_;
  int wake_[2] = {-1, -1};
};

HangUpWatch g_hang_up;

// Nothing of the X server can be had any more: the host's ending completes the outputs,
// then the process ends without the exit handlers (SDL's and GL's would use the connection).
[[noreturn]] void EndForLostServer() {
  NoteServerGone();
  std::function<int()> ending = std::exchange(g_ending, nullptr);
  const int status = ending ? ending() : kExitWindowClosed;
  std::fflush(stdout);
  std::fflush(stderr);
  RemoveRememberedTemporaries();
  EndRememberedChildren();
  _exit(status);
}

int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    g_suspect = true;
    return 0;
  }
  return g_previous != nullptr ? g_previous(display, error) : 0;
}

// Xlib calls these when a connection breaks: the first instead of its message, the second
// instead of exit(). Once they return, Xlib marks the connection dead and its calls do
// nothing. The second is set on the window's connection only, so on any other the first
// must not return.
int OnXConnectionLost(Display* display) {
  NoteServerGone();
  if (display == g_display && g_loss_stops_run.load()) return 0;
  EndForLostServer();
}

void OnXConnectionLostExit(Display*, void*) {
  if (!g_loss_stops_run.load()) EndForLostServer();  // the window began closing meanwhile
}
#endif

}  // namespace

void WatchForLostXServer() {
#ifdef VKR_HAVE_X11
  XSetIOErrorHandler(OnXConnectionLost);
#endif
}

void SetLostXServerEnding(std::function<int()> ending) {
#ifdef VKR_HAVE_X11
  g_ending = std::move(ending);
#else
  (void)ending;
#endif
}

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
  g_hang_up.Start(ConnectionNumber(g_display));
#else
  (void)window;
#endif
}

void XServerLossStopsTheRun(bool stops) {
#ifdef VKR_HAVE_X11
  g_loss_stops_run.store(stops);
  if (!stops) g_hang_up.Stop();  // the closing's own calls see the server's end from here
#else
  (void)stops;
#endif
}

bool WindowWasLost() {
#ifdef VKR_HAVE_X11
  if (XServerWasLost()) return true;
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
  return g_server_gone.load() != 0;
#else
  return false;
#endif
}

bool StopCameBeforeXServerLoss() {
#ifdef VKR_HAVE_X11
  return g_server_gone.load() == kStopCameFirst;
#else
  return false;
#endif
}

void StopWatchingWindow() {
#ifdef VKR_HAVE_X11
  g_hang_up.Stop();
  if (g_display != nullptr && !XServerWasLost()) XSync(g_display, False);
  g_display = nullptr;
  g_window = nullptr;
#endif
}
