#pragma once

class QApplication;

namespace corvane {

// Timing probes for the application benchmark, off unless CORVANE_TRACE
// names a file. Writes one line per event: wall-clock milliseconds since
// 1970, an event name and its details. Records when an item view first paints
// rows, every change of a view's row count, and event-loop stalls (a 5 ms
// timer that fires late). With CORVANE_TRACE_ACTIONS=1 it also drives the
// largest list once it has settled: re-sort by size, five filter keystrokes,
// back to name order, a current row in the middle, then waits for files to
// arrive, reporting the longest stall of each phase.
void installTrace(QApplication& app);

}  // namespace corvane
