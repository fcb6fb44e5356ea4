#pragma once

namespace corvane {

// Makes the calling thread `steps` nicer than it was (on Linux, nice is per
// thread), at most 19, so that background work gives the window's thread a
// processor first. Only the first call on a thread lowers it: a pooled
// thread that runs many tasks calls it at the start of each.
void lowerThisThreadsPriority(int steps);

}  // namespace corvane
