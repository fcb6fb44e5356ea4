/*
 * Waits out a pause before checking for cancellation, so a job cancelled while paused stops here.
 */
#include "core/filesystem/job_control.h"

#include "core/filesystem/errors.h"

namespace corvane {

void JobControl::checkpoint(const Path& item) const
{
    if (waitWhilePaused)
        waitWhilePaused();
    if (cancelled())
        throwError(std::make_error_code(std::errc::operation_canceled), "cancelled", item);
}

}  // namespace corvane
