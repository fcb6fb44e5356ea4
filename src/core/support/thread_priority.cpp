/*
 * Raises the calling thread's nice by `steps`, capped at 19, on the first call per thread only.
 */
#include "core/support/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace corvane {

void lowerThisThreadsPriority(int steps)
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    const auto self = static_cast<id_t>(::gettid());
    // getpriority can return -1 as a real nice value, so only errno shows failure.
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, self, std::min(current + steps, 19));
}

}  // namespace corvane
