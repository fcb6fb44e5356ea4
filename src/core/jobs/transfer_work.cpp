#include "core/jobs/transfer_work.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "core/filesystem/durable.h"
#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/support/handles.h"
#include "core/transfers/item_transfer.h"
#include "core/jobs/file_transfers.h"
#include "core/trash/trash.h"

namespace corvane {

namespace {

// Comparing two large files costs reading both; beyond this the question
// leaves it unknown rather than keep the user waiting.
constexpr std::int64_t compareLimit = std::int64_t(256) << 20;

TimePoint toTimePoint(const timespec& ts)
{
    return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(ts.tv_sec)
                                                                  + std::chrono::nanoseconds(ts.tv_nsec)));
}

ConflictSide sideOf(const Path& url)
{
    ConflictSide side;
    side.url = url;
    struct stat st;
    if (::lstat(url.c_str(), &st) != 0)
        return side;
    side.isDirectory = S_ISDIR(st.st_mode);
    side.size = S_ISREG(st.st_mode) ? std::int64_t(st.st_size) : 0;
    side.modificationDate = toTimePoint(st.st_mtim);
    return side;
}

bool isRegularFile(const Path& url)
{
    struct stat st;
    return ::lstat(url.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<bool> sameBytes(const Path& a, const Path& b)
{
    FileDescriptor first(::open(a.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    FileDescriptor second(::open(b.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!first.valid() || !second.valid())
        return std::nullopt;
    std::vector<char> x(1 << 20), y(1 << 20);
    for (;;) {
        const ssize_t n = ::read(first.get(), x.data(), x.size());
        const ssize_t m = n > 0 ? ::read(second.get(), y.data(), std::size_t(n)) : 0;
        if (n < 0 || m < 0)
            return std::nullopt;
        if (n == 0)
            return true;
        if (m != n || std::memcmp(x.data(), y.data(), std::size_t(n)) != 0)
            return false;
    }
}

bool holdsName(const Path& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool inFolder(const Path& source, const Path& folder)
{
    const auto parent = ItemTransfer::resolvedPath(source.parent_path().empty() ? Path(".") : source.parent_path());
    return parent && parent == ItemTransfer::resolvedPath(folder);
}

JournalResolution journalResolution(ConflictResolution resolution)
{
    switch (resolution) {
    case ConflictResolution::replace:
        return JournalResolution::replace;
    case ConflictResolution::keepBoth:
        return JournalResolution::keepBoth;
    case ConflictResolution::skip:
        break;
    }
    return JournalResolution::skip;
}

// One job's walk through its items, with the answers that carry over, each
// step recorded in the job's journal under the item's index.
class Transfer {
public:
    Transfer(Job& job, JobJournal& journal, std::vector<RemainingTransfer> items, const Path& folder,
             TransferStep step, std::vector<TransferRecord>* placed, std::string temporaryTail)
        : m_job(job), m_journal(journal), m_items(std::move(items)), m_folder(folder),
          m_journalFolder(journalPath(folder)), m_step(std::move(step)), m_records(placed),
          m_temporaryTail(std::move(temporaryTail))
    {
        if (!m_step)
            m_step = [move = job.kind() == JobKind::move](const Path& source, const Path& destination,
                                                           ConflictResolution resolution, const JobControl& control) {
                return move ? FileTransfers::move(source, destination, resolution, &control)
                            : FileTransfers::copy(source, destination, resolution, &control);
            };
    }

    void run()
    {
        measure();
        std::int64_t base = 0;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const Path& source = m_items[i].source;
            m_job.setCurrentItem(source);
            m_job.checkpoint(source);
            transferWithQuestions(i, base);
            base += m_itemBytes[i];
            m_job.setBytesDone(base);
            m_job.itemDone();
        }
    }

    // Puts what the job wrote on the disk, data and folder entries, and then
    // marks the items durable: a copy is done only once a power cut can no
    // longer take it. One syncfs per file system written costs one flush,
    // where fdatasync of each file and folder would cost one per file.
    void makeDurable()
    {
        std::set<dev_t> flushed;
        std::vector<Path> folders{m_folder};
        if (m_job.kind() == JobKind::move) {
            for (const RemainingTransfer& item : m_items)
                folders.push_back(ItemTransfer::withoutTrailingSlash(item.source).parent_path());
        }
        for (const Path& folder : folders) {
            FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            struct stat st;
            if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
                // The folder went or cannot be opened: what was written
                // there must reach the disk all the same before "done".
                ::sync();
                continue;
            }
            if (!flushed.insert(st.st_dev).second)
                continue;
            if (::syncfs(fd.get()) != 0)
                throwErrno("cannot write", folder);
        }
        // Written with the end of the job, in one go.
        m_journal.hold();
        for (const std::size_t index : std::exchange(m_notDurable, {}))
            m_journal.durable(index);
    }

private:
    void measure()
    {
        std::int64_t total = 0;
        std::vector<Path> sources;
        // What each item weighs, so that the question after a crash can say
        // how far the job got; one write for the whole list.
        m_journal.hold();
        for (const RemainingTransfer& item : m_items) {
            m_itemBytes.push_back(ItemTransfer::byteCount({item.source}));
            m_journal.bytes(item.index, m_itemBytes.back());
            total += m_itemBytes.back();
            sources.push_back(item.source);
        }
        m_journal.release();
        m_clashesLeft = int(FileSystemService().collisions(sources, m_folder).size());
        m_job.setTotals(int(m_items.size()), total);
    }

    // The resolution for a name that is taken; nothing when it is free or
    // the item is already where it would go.
    std::optional<ConflictResolution> resolutionFor(const RemainingTransfer& item)
    {
        const Path existing = m_folder / lastComponent(ItemTransfer::withoutTrailingSlash(item.source));
        if (!holdsName(existing))
            return std::nullopt;
        if (m_job.kind() == JobKind::move && inFolder(item.source, m_folder))
            return std::nullopt;
        const int left = std::max(1, m_clashesLeft--);
        if (item.resolution)
            return item.resolution;
        std::optional<ConflictResolution> resolution = m_forAll;
        if (!resolution) {
            const ConflictAnswer answer = m_job.ask(describeConflict(item.source, existing, left));
            if (answer.applyToAll)
                m_forAll = answer.resolution;
            resolution = answer.resolution;
        }
        m_journal.resolution(item.index, journalResolution(*resolution));
        return resolution;
    }

    void transferWithQuestions(std::size_t position, std::int64_t base)
    {
        const Path& source = m_items[position].source;
        const std::optional<ConflictResolution> resolution = resolutionFor(m_items[position]);
        m_job.checkpoint(source);
        for (;;) {
            try {
                transferOne(position, resolution.value_or(ConflictResolution::keepBoth), base);
                return;
            } catch (const std::exception&) {
                if (m_job.isCancelled())
                    throw;
                if (!shouldRetry(source, std::current_exception()))
                    return;
            }
        }
    }

    void transferOne(std::size_t position, ConflictResolution resolution, std::int64_t base)
    {
        const Path& source = m_items[position].source;
        JobControl control = m_job.control(base);
        control.verifyCopies = m_job.verifyCopies();
        control.entryFailed = [this](const Path& entry, std::exception_ptr error) {
            return shouldRetry(entry, error) ? JobControl::EntryFailure::retry : JobControl::EntryFailure::skip;
        };
        control.entryLeft = [this](const Path& entry, std::exception_ptr why) { m_job.addSkipped({entry, why}); };
        control.temporaryName = [this] {
            return Journal::temporaryName(".cvcopy-", m_journal.id(), m_temporaryTail + std::to_string(m_temporaries++));
        };
        control.phaseReached = [this, position](JobControl::Phase phase, const Path& path) {
            record(position, phase, path);
        };
        const TransferOutcome outcome = m_step(source, m_folder, resolution, control);
        if (outcome.isCompleted() && m_records != nullptr)
            m_records->push_back({source, outcome.url(), sideOf(outcome.url()).modificationDate, outcome.replaced()});
    }

    // Journals one phase of an item, flushing the journal before the steps
    // that take something away: after a power cut the journal must know
    // where a replaced item went and that sources were being removed.
    void record(std::size_t position, JobControl::Phase phase, const Path& path)
    {
        const std::size_t index = m_items[position].index;
        switch (phase) {
        case JobControl::Phase::copying:
            m_journal.copying(index, m_journalFolder / lastComponent(path));
            break;
        case JobControl::Phase::replacing:
            m_journal.replacing(index, m_journalFolder / lastComponent(path));
            m_journal.sync();
            break;
        case JobControl::Phase::replaced:
            m_journal.replaced(index, journalPath(path));
            m_journal.sync();
            break;
        case JobControl::Phase::placed: {
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0)
                break;
            const std::int64_t size = S_ISREG(st.st_mode) ? std::int64_t(st.st_size) : m_itemBytes[position];
            // Device and birth time too: recovery must never take a later
            // item that got the same inode number for this one.
            const ItemIdentity identity = identityAt(path);
            m_journal.placed(index, m_journalFolder / lastComponent(path), size, nanosecondsOf(st.st_mtim),
                             st.st_ino, identity.device, identity.birthNs);
            m_notDurable.push_back(index);
            break;
        }
        case JobControl::Phase::durable:
            m_journal.durable(index);
            std::erase(m_notDurable, index);
            break;
        case JobControl::Phase::removing:
            m_journal.removing(index);
            m_journal.sync();
            break;
        case JobControl::Phase::removed:
            m_journal.removed(index);
            break;
        }
    }

    // After a failure on an item or on an entry inside one: true to try it
    // again; false when it is skipped.
    bool shouldRetry(const Path& source, std::exception_ptr error)
    {
        const ErrorAnswer answer = m_skipAll ? ErrorAnswer::skip : m_job.ask(ErrorQuestion{source, error});
        switch (answer) {
        case ErrorAnswer::retry:
            return true;
        case ErrorAnswer::skipAll:
            m_skipAll = true;
            [[fallthrough]];
        case ErrorAnswer::skip:
            m_job.addSkipped({source, error});
            return false;
        case ErrorAnswer::cancel:
            break;
        }
        m_job.cancel();
        throwError(std::make_error_code(std::errc::operation_canceled), "cancelled", source);
    }

    Job& m_job;
    JobJournal& m_journal;
    const std::vector<RemainingTransfer> m_items;
    const Path m_folder;
    const Path m_journalFolder;
    TransferStep m_step;
    std::vector<std::int64_t> m_itemBytes;
    std::vector<TransferRecord>* m_records;
    const std::string m_temporaryTail;
    std::uint64_t m_temporaries = 0;
    std::vector<std::size_t> m_notDurable;
    int m_clashesLeft = 0;
    std::optional<ConflictResolution> m_forAll;
    bool m_skipAll = false;
};

// Runs `transfer`, makes what it placed durable and ends the journal with
// how the job ended.
void runJournaled(Job& job, JobJournal& journal, Transfer& transfer)
{
    try {
        transfer.run();
    } catch (...) {
        try {
            transfer.makeDurable();
        } catch (...) {
            // The job's own failure is the one to report.
        }
        journal.ended(job.isCancelled() ? JournalEnd::cancelled : JournalEnd::failed);
        journal.sync();
        throw;
    }
    try {
        transfer.makeDurable();
    } catch (...) {
        journal.ended(JournalEnd::failed);
        journal.sync();
        throw;
    }
    journal.ended(JournalEnd::finished);
    journal.sync();
}

}  // namespace

ConflictQuestion describeConflict(const Path& source, const Path& existing, int clashesLeft)
{
    ConflictQuestion question;
    question.source = sideOf(source);
    question.existing = sideOf(existing);
    question.clashesLeft = clashesLeft;
    if (question.source.size == question.existing.size && question.source.size <= compareLimit
        && isRegularFile(source) && isRegularFile(existing))
        question.identical = sameBytes(source, existing);
    return question;
}

namespace {

std::optional<TransferRecord::Identity> identityOf(const Path& path)
{
    const ItemIdentity identity = identityAt(path);
    if (identity.inode == 0)
        return std::nullopt;
    return TransferRecord::Identity{identity.device, identity.inode, identity.birthNs};
}

// Brings the replaced item back under the destination's name and notes which
// item that is; when it cannot come back it stays in the trash, and the
// record no longer claims it replaced anything.
void restoreReplaced(TransferRecord& record, const JobControl* control)
{
    try {
        Trash::restore(record.replaced, record.destination, control);
    } catch (...) {
        record.replaced.clear();
        record.restored.reset();
        throw;
    }
    record.restored = identityOf(record.destination);
}

void moveBack(TransferRecord& record, const JobControl& control)
{
    ItemTransfer::moveItem(record.destination, record.source, &control);
    if (!record.replaced.empty())
        restoreReplaced(record, &control);
}

void moveAgain(TransferRecord& record, const JobControl& control)
{
    const bool takesRestored = !record.replaced.empty() && record.restored
                               && identityOf(record.destination) == record.restored;
    if (takesRestored)
        record.replaced = Trash::moveToTrash(record.destination);
    try {
        ItemTransfer::moveItem(record.source, record.destination, &control);
    } catch (...) {
        // The name stays with what held it before this redo.
        if (takesRestored) {
            try {
                restoreReplaced(record, nullptr);
            } catch (...) {
            }
        }
        throw;
    }
    if (!takesRestored)
        record.replaced.clear();
    record.restored.reset();
}

}  // namespace

void relocate(Job& job, std::vector<TransferRecord>& records, MoveDirection direction)
{
    job.setTotals(int(records.size()), 0);
    for (TransferRecord& record : records) {
        job.checkpoint(direction == MoveDirection::back ? record.destination : record.source);
        try {
            const JobControl control = job.control(job.bytesDone());
            if (direction == MoveDirection::back)
                moveBack(record, control);
            else
                moveAgain(record, control);
        } catch (const std::exception&) {
            if (job.isCancelled())
                throw;
            job.addSkipped({direction == MoveDirection::back ? record.destination : record.source,
                            std::current_exception()});
        }
        job.itemDone();
    }
}

void trashUnchangedCopies(Job& job, const std::vector<TransferRecord>& records)
{
    job.setTotals(int(records.size()), 0);
    for (const TransferRecord& record : records) {
        job.checkpoint(record.destination);
        try {
            if (sideOf(record.destination).modificationDate != record.placedDate || !holdsName(record.destination))
                throwError(make_error_code(Error::copyChangedSince), "changed since copied", record.destination);
            Trash::moveToTrash(record.destination);
            if (!record.replaced.empty())
                Trash::restore(record.replaced, record.destination);
        } catch (const std::exception&) {
            job.addSkipped({record.destination, std::current_exception()});
        }
        job.itemDone();
    }
}

Path journalPath(const Path& path)
{
    std::error_code error;
    const Path absolute = std::filesystem::absolute(path, error);
    return ItemTransfer::withoutTrailingSlash((error ? path : absolute).lexically_normal());
}

void runTransfer(Job& job, const std::vector<Path>& sources, const Path& folder, TransferStep step,
                 std::vector<TransferRecord>* placed, TransferOptions options)
{
    if (options.verify)
        job.setVerifyCopies(true);
    JobJournal journal(job.kind() == JobKind::move ? JournalKind::move : JournalKind::copy, journalPath(folder));
    job.setJournalFile(journal.file());
    std::vector<RemainingTransfer> items;
    journal.hold();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        struct stat st;
        const bool regular = ::lstat(sources[i].c_str(), &st) == 0 && S_ISREG(st.st_mode);
        journal.source(i, journalPath(sources[i]), regular ? std::int64_t(st.st_size) : -1,
                       regular ? nanosecondsOf(st.st_mtim) : 0);
        items.push_back({i, sources[i], std::nullopt});
    }
    // Before the first change: a power cut from here on finds the job.
    journal.sync();
    Transfer transfer(job, journal, std::move(items), folder, std::move(step), placed, {});
    runJournaled(job, journal, transfer);
}

void continueTransfer(Job& job, JobJournal& journal, std::vector<RemainingTransfer> items, const Path& folder,
                      std::vector<TransferRecord>* placed)
{
    // Temporaries of the interrupted run keep their names until recovery
    // has dealt with them; the new ones must not collide.
    Transfer transfer(job, journal, std::move(items), folder, {}, placed, Journal::newId().substr(0, 6) + "-");
    runJournaled(job, journal, transfer);
}

}  // namespace corvane
