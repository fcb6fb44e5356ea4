#pragma once

class QWidget;

namespace corvane {

class WorkspaceModel;

// Opt-in start-up timing for the start-up benchmark. When the environment
// variable CORVANE_STARTUP_TRACE names a file, appends one line per milestone:
//   <event> <ms since process start> <CLOCK_MONOTONIC ns>
// Events: "constructed" (at this call), "exposed" (the window first exposed),
// "listed" (every pane's active tab has published its first listing). The
// kernel gives the process start only in clock ticks (usually 10 ms), so a
// benchmark that stamps its own launch should use the monotonic column.
// A variable of its own, apart from CORVANE_TRACE, because that trace's 5 ms
// stall probe would itself slow start-up and it rewrites its file from the
// start. Without the variable this does nothing and costs nothing. Call once, after
// the window and the start-up locations are set up and before the event loop
// runs; UI thread only.
namespace StartupTrace {
void watch(QWidget& window, WorkspaceModel& workspace);
}

}  // namespace corvane
