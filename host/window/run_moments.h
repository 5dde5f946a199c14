// Moments of a window run, rebuilt from power-on. A run is deterministic: a pass that powers
// on again with the same options and gives the machine the same inputs at the same refreshes
// shows the same refreshes, byte for byte. So this keeps what the window gave the machine
// (key presses and releases, speed changes) by refresh, how far the run has come, the moment
// a pass goes to, and what the run's outputs already hold, so that they cover the run from
// power-on exactly once however often it is rebuilt.
#pragma once

#include <cstdint>
#include <vector>

#include "host/run/options.h"
#include "pc/model/emulated_pc.h"

// What the window gave the machine at a refresh.
struct HostInput {
  uint64_t refresh = 0;
  bool is_key = true;
  KeyEvent key = {};           // scheduled on the emulated keyboard
  uint32_t speed_percent = 0;  // else the machine's new speed
};

class RunMoments {
 public:
  // The first pass goes to the picture shown at `start_at_ns` (--start-at; kNoStartAt: the run
  // is shown from its first refresh on).
  explicit RunMoments(uint64_t start_at_ns) : start_at_ns_(start_at_ns) {}

  // A pass from power-on begins: the first, or the rebuild that StepBack asked for.
  void BeginPass();

  enum class Place {
    kOnTheWay,  // before the moment the pass goes to: no window, no wall clock
    kArrived,   // that moment: the window opens paused on it
    kShown,     // shown as usual
  };
  // Where the refresh `number` lies, `next_refresh_ns` being the time of the one after it:
  // the picture on show at a moment is the newest refresh complete by then.
  Place AtRefresh(uint64_t number, uint64_t next_refresh_ns);

  // The inputs an earlier pass was given at refresh `number`, in their order, to give again.
  std::vector<HostInput> InputsAt(uint64_t number);
  // Whether the refresh on hand is the furthest the run has come. Only there may new inputs
  // join the run; before it the run replays what it was given, so that it stays the run that
  // the outputs hold.
  bool Live() const { return current_ + 1 == reached_; }
  // New inputs at the refresh on hand (only while Live).
  void AddKey(const KeyEvent& key);
  void AddSpeed(uint32_t percent);

  // Whether the outputs take a refresh, a port read or a console byte: each of the run once,
  // from the pass that came to it first.
  bool NewRefresh(uint64_t number);
  bool NewPortRead() { return New(port_reads_, port_reads_out_); }
  bool NewConsoleByte() { return New(console_bytes_, console_bytes_out_); }

  // Asks for a pass to the refresh before `number`; false at the first refresh.
  bool StepBack(uint64_t number);
  // Whether the pass that ended was stopped for a rebuild; asking clears it.
  bool TakeRebuild();
  // Whether the pass is on its way to a moment.
  bool OnTheWay() const {
    return target_ != kNone || (first_pass_ && !arrived_at_start_ && start_at_ns_ != kNoStartAt);
  }
  // Whether the first pass never came to its moment (the run ended before it).
  bool MissedStart() const { return start_at_ns_ != kNoStartAt && !arrived_at_start_; }

 private:
  static constexpr uint64_t kNone = UINT64_MAX;

  void Add(const HostInput& input);

  static bool New(uint64_t& seen, uint64_t& out) {
    if (seen++ < out) return false;
    out = seen;
    return true;
  }

  uint64_t start_at_ns_;
  bool first_pass_ = true;
  bool arrived_at_start_ = false;
  uint64_t target_ = kNone;  // the refresh a rebuild goes to
  bool rebuild_ = false;
  uint64_t current_ = 0;           // the refresh on hand
  uint64_t reached_ = 0;           // refreshes the run has come to, in any pass
  std::vector<HostInput> inputs_;  // in the order given, so by refresh
  size_t next_input_ = 0;          // the next to give again in this pass
  uint64_t refreshes_out_ = 0;
  uint64_t port_reads_ = 0, port_reads_out_ = 0;
  uint64_t console_bytes_ = 0, console_bytes_out_ = 0;
};
