#include "core/jobs/recovery.h"

#include <stdexcept>

namespace corvane {

void recoverTransfer(Job&, const JournalRecord&, RecoveryChoice)
{
    throw std::runtime_error("not yet recoverable");
}

}  // namespace corvane
