/*
 * Turns a job's progress counts into one line of text, a bar fraction and a busy flag, choosing
 * bytes over items wherever a byte total is known.
 */
#include "app/models/jobs/job_presentation.h"

#include <algorithm>
#include <cmath>

#include "core/text/text_format.h"

namespace corvane {

int JobPresentation::permille() const
{
    return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000));
}

JobPresentation presentJob(const JobProgress& progress, const Localization& loc, L10nKey itemsFormat)
{
    // A job that has not counted its items (itemsTotal 0) counts as one item, which also keeps the
    // item division below from dividing by zero.
    const int items = std::max(1, progress.itemsTotal);
    const bool bytesKnown = progress.bytesTotal > 0;
    const QString bytes = bytesKnown ? loc.format(L10nKey::transferBytesFormat, formatFileSize(progress.bytesDone),
                                                  formatFileSize(progress.bytesTotal))
                                     : QString();
    JobPresentation shown;
    if (items == 1 && bytesKnown) {
        shown.text = bytes;
    } else {
        shown.text = loc.format(itemsFormat, progress.itemsDone, items);
        if (bytesKnown)
            shown.text += QStringLiteral(" · ") + bytes;
    }
    // Bytes where they are known, so one large file does not sit at "0 of 2"
    // for minutes.
    if (bytesKnown)
        shown.fraction = static_cast<double>(progress.bytesDone) / static_cast<double>(progress.bytesTotal);
    else
        shown.fraction = static_cast<double>(progress.itemsDone) / items;
    shown.fraction = std::clamp(shown.fraction, 0.0, 1.0);
    // Busy only when neither bytes nor several items give anything to measure, for example
    // itemsTotal 0 and bytesTotal 0.
    shown.busy = !bytesKnown && items == 1;
    return shown;
}

}  // namespace corvane
