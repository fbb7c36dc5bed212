#pragma once
// The look-ups of a large directory's entries shared among a few threads: the
// kernel's work for one entry waits on nothing of another's.
#include <cstddef>
#include <functional>

/// Runs work(begin, end) over slices that together cover 0 .. n - 1, on up to
/// eight threads when n is large enough to pay for starting them, else on this
/// one. The helper threads take no signals: those stay with the program's thread.
void in_slices(size_t n, const std::function<void(size_t begin, size_t end)>& work);
