#pragma once

#include <QString>

#include "app/models/settings/localization.h"
#include "core/jobs/job.h"

namespace corvane {

// How a job's progress is shown, wherever it is shown (the pane's overlay,
// the transfers panel, the trash place): one text and one bar.
struct JobPresentation {
    // The count of items, and the bytes where the job has measured them
    // ("Transferring 1 / 3 · 2 MB of 9 MB"); one item with known bytes is
    // told by its bytes alone.
    QString text;
    // How far the bar is filled, 0 to 1: by bytes where they are known,
    // otherwise by items. Meaningless while busy.
    double fraction = 0;
    // Nothing to measure (one item of unknown size): the bar shows that work
    // goes on rather than how much is done.
    bool busy = false;

    // The fraction in thousandths, for a bar with the range 0 to 1000.
    int permille() const;
};

// `itemsFormat` words the count, with the items done as %1 and the items in
// all as %2 ("Transferring %1 / %2", "Restoring %1 of %2…"). A job that has
// not counted its items yet counts as one item.
JobPresentation presentJob(const JobProgress& progress, const Localization& loc,
                           L10nKey itemsFormat = L10nKey::transferProgressFormat);

}  // namespace corvane
