#pragma once
// How often long work shows the screen: a copy's status lines may come faster
// than a terminal should be redrawn, but none may stay unshown for long.

/// A show goes out at once when the last one is at least `interval_ms` old;
/// one that comes sooner waits, and goes out at the first chance once the
/// interval has passed, so the last status of a run of quick ones is not lost.
struct ProgressThrottle {
  long interval_ms = 100;
  bool ever_shown = false;
  long last_shown_ms = 0;
  bool pending = false;  ///< a skipped show left the terminal behind the screen
};

/// Long work has a new screen at `now_ms`: true when it is to be shown now.
bool progress_due(ProgressThrottle& throttle, long now_ms);
/// Long work goes on at `now_ms` (a DOS call): true when a screen that waited is to be shown now.
bool pending_progress_due(ProgressThrottle& throttle, long now_ms);
