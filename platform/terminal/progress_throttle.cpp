#include "platform/terminal/progress_throttle.h"

bool progress_due(ProgressThrottle& throttle, long now_ms) {
  if (throttle.ever_shown && now_ms - throttle.last_shown_ms < throttle.interval_ms) return false;
  progress_shown(throttle, now_ms);
  return true;
}

void progress_shown(ProgressThrottle& throttle, long now_ms) {
  throttle.ever_shown = true;
  throttle.last_shown_ms = now_ms;
}
