// The moments of a window run: where each pass goes, the inputs it gives again, and what
// the outputs take.
#include "host/window/run_moments.h"

// The recorded inputs, the furthest refresh and the output counts outlive a pass, while the
// counters reset here follow one pass, so a rebuild replays the same inputs and the outputs skip
// what they hold. AtRefresh has to come before AddKey or AddSpeed, which stamp inputs with the
// refresh it sets.
void RunMoments::BeginPass() {
  next_input_ = 0;
  port_reads_ = 0;
  console_bytes_ = 0;
  current_ = 0;
}

RunMoments::Place RunMoments::AtRefresh(uint64_t number, uint64_t next_refresh_ns) {
  current_ = number;
  if (number >= reached_) reached_ = number + 1;
  if (target_ != kNone) {
    if (number < target_) return Place::kOnTheWay;
    target_ = kNone;
    return Place::kArrived;
  }
  if (first_pass_ && start_at_ns_ != kNoStartAt && !arrived_at_start_) {
    // With a start at 50 and refreshes at 40, 50 and 60, the one at 40 is passed over (next is 50)
    // and the one at 50 arrives (next is 60).
    if (next_refresh_ns <= start_at_ns_) return Place::kOnTheWay;
    arrived_at_start_ = true;
    return Place::kArrived;
  }
  return Place::kShown;
}

std::vector<HostInput> RunMoments::InputsAt(uint64_t number) {
  std::vector<HostInput> given;
  while (next_input_ < inputs_.size() && inputs_[next_input_].refresh == number) {
    given.push_back(inputs_[next_input_++]);
  }
  return given;
}

void RunMoments::Add(const HostInput& input) {
  inputs_.push_back(input);
  // Moves the replay position past the new input, so that InputsAt gives it again only in a later
  // pass.
  next_input_ = inputs_.size();
}

void RunMoments::AddKey(const KeyEvent& key) {
  HostInput input;
  input.refresh = current_;
  input.key = key;
  Add(input);
}

void RunMoments::AddSpeed(uint32_t percent) {
  HostInput input;
  input.refresh = current_;
  input.is_key = false;
  input.speed_percent = percent;
  Add(input);
}

bool RunMoments::NewRefresh(uint64_t number) {
  if (number < refreshes_out_) return false;
  refreshes_out_ = number + 1;
  return true;
}

bool RunMoments::StepBack(uint64_t number) {
  if (number == 0) return false;
  target_ = number - 1;
  rebuild_ = true;
  return true;
}

bool RunMoments::TakeRebuild() {
  if (!rebuild_) return false;
  rebuild_ = false;
  first_pass_ = false;
  return true;
}
