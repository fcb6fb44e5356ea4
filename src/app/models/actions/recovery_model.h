#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QUuid>

#include "app/models/settings/localization.h"
#include "core/jobs/recovery.h"

class QSocketNotifier;

namespace corvane {

class WorkspaceModel;

// What a start finds in the jobs' journals: work a crash or a power cut
// interrupted, which it asks about one job at a time (Resume, Roll Back,
// Discard, or Later), the hidden partial copies no job owns, which it offers
// to remove, and the undo of earlier work, which it gives back to the
// window's undo stack. The journals are read off the UI thread; a chosen
// recovery runs as a job of the window's JobsModel, so the transfers panel
// shows it and its conflicts are asked like any job's. A job whose
// destination is missing (its disk not mounted) waits, listed, and is asked
// about once the destination appears (the mount table is watched, and the
// volume monitor followed where there is one). Journals that cannot be read
// are reported at the first start that finds them and never acted on.
// Leftovers are looked for in the folders the journals name, once at start:
// every job that writes temporaries keeps a journal naming its destination,
// and listings stay free of the extra look. Only the destinations of
// interrupted jobs and of journals begun in the last few days are looked in,
// each folder on its own thread after the questions about interrupted jobs
// are asked, so that a folder on a mount that stopped answering delays only
// its own offer. UI thread only.
class RecoveryModel : public QObject {
    Q_OBJECT
public:
    // Carries out a choice as the body of a job.
    using Recover = std::function<void(Job&, const JournalRecord&, RecoveryChoice)>;
    struct Options {
        Path folder;            // the journals; Journal::folder() when empty
        Recover recover;        // recover() when empty
        std::size_t keep = 50;  // ended journals kept for undo
    };

    // One question: an interrupted job, or the leftovers of one folder.
    struct Question {
        QUuid id;
        std::optional<InterruptedJob> job;
        Path folder;                 // leftovers: where they lie
        std::vector<Path> leftovers;
    };

    // Journals begun from the construction on are this process's own: their
    // work is on the undo stack already, so construct it before anything
    // can start a job.
    explicit RecoveryModel(WorkspaceModel* workspace, QObject* parent = nullptr);
    RecoveryModel(WorkspaceModel* workspace, Options options, QObject* parent = nullptr);
    ~RecoveryModel() override;

    // Trims the old journals and reads them, off the UI thread; started()
    // tells when the questions about interrupted jobs are queued and the
    // undo steps registered (beneath any step this session made meanwhile).
    // The leftovers are offered later, as each folder's look ends.
    // Runs once: later calls do nothing.
    void start();

    // The question to show now; absent when none is left.
    const std::optional<Question>& question() const { return m_question; }
    // Interrupted jobs waiting for their destination, oldest first.
    const std::vector<InterruptedJob>& waiting() const { return m_waiting; }
    // A message to show once (unreadable journals, a recovery that failed);
    // the next one follows when it is dismissed.
    std::optional<QString> notice() const;
    void dismissNotice();

    // What the question offers: Resume and Discard, and Roll Back while the
    // job allows it. Empty for leftovers.
    static std::vector<RecoveryChoice> choices(const Question& question);
    // Carries out `choice` for the question's job as a job of its own; a
    // choice it does not offer is ignored.
    void answer(RecoveryChoice choice);
    // Leaves the question for the next start.
    void postpone();
    // Removes the question's leftovers, as a job.
    void removeLeftovers();

    // The mounts changed: looks again, off the UI thread, whether the
    // waiting jobs' destinations are there.
    void recheckWaiting();

    // Who shows the questions a recovery job asks (a pane's actions, whose
    // conflict and error prompts answer them); nobody when not set.
    void setJobOwner(std::function<QObject*()> owner) { m_owner = std::move(owner); }

    // "Copy of “photos” to “Backup”: 512 MB of 1 GB done", and so on.
    static QString describe(const InterruptedJob& job, const Localization& loc);
    static QString describe(const Question& question, const Localization& loc);

signals:
    void questionChanged();
    void waitingChanged();
    void noticeChanged();
    void started();

private:
    struct Found;
    // On a worker thread.
    static Found findWork(const Path& folder, std::size_t keep);
    void publish(Found found);
    void lookForLeftovers(const Found& found);
    void offerLeftovers(Path folder, std::vector<Path> leftovers);
    void ask(Question question);
    void next();
    void addNotice(QString message);
    void offerUndo(const Path& journal);
    void watchMounts();
    std::set<std::string> runningJournals() const;

    WorkspaceModel* m_workspace;
    Options m_options;
    std::int64_t m_sessionStartNs;  // wall clock, as journals record it
    bool m_started = false;
    std::optional<Question> m_question;
    std::vector<Question> m_queue;
    std::vector<InterruptedJob> m_waiting;
    std::vector<QString> m_notices;
    std::function<QObject*()> m_owner;
    QSocketNotifier* m_mounts = nullptr;
    int m_mountsFd = -1;
    bool m_rechecking = false;
    bool m_recheckAgain = false;
};

}  // namespace corvane
