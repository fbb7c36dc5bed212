#pragma once
// How often long work shows the screen: a copy's status lines and every DOS
// call of its loop offer the screen far faster than a terminal should be
// redrawn, and none may stay unshown for long.

/// A screen offered at least `interval_ms` after the last one shown goes out.
struct ProgressThrottle {
  long interval_ms = 100;
  bool ever_shown = false;
  long last_shown_ms = 0;
};

/// Long work offers the screen at `now_ms`: true when it is to be shown now.
bool progress_due(ProgressThrottle& throttle, long now_ms);
/// The screen was shown at `now_ms` for another reason (a key wait).
void progress_shown(ProgressThrottle& throttle, long now_ms);
