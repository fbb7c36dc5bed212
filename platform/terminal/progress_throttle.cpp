#include "platform/terminal/progress_throttle.h"

namespace {

bool show_if_due(ProgressThrottle& throttle, long now_ms) {
  if (throttle.ever_shown && now_ms - throttle.last_shown_ms < throttle.interval_ms) return false;
  throttle.ever_shown = true;
  throttle.last_shown_ms = now_ms;
  throttle.pending = false;
  return true;
}

}  // namespace

bool progress_due(ProgressThrottle& throttle, long now_ms) {
  if (show_if_due(throttle, now_ms)) return true;
  throttle.pending = true;
  return false;
}

bool pending_progress_due(ProgressThrottle& throttle, long now_ms) {
  return throttle.pending && show_if_due(throttle, now_ms);
}
