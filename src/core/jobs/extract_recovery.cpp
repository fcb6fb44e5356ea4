#include "core/jobs/recovery.h"

#include <stdexcept>

namespace corvane {

void recoverExtraction(Job&, const JournalRecord&, RecoveryChoice)
{
    throw std::runtime_error("not yet recoverable");
}

}  // namespace corvane
