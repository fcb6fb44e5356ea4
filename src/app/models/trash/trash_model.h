#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "core/jobs/job.h"
#include "app/models/settings/localization.h"
#include "core/transfers/transfer_types.h"
#include "core/trash/trash_contents.h"

namespace corvane {

class DirectoryWatcher;
class JobsModel;
class QuestionBoard;

// The trash as a place: what the user's trash folders hold, kept up to date
// by watching them, with restoring and deleting for good. Listing, restoring
// and deleting run off the UI thread; results arrive on it and stale
// listings are dropped. UI thread only.
class TrashModel : public QObject {
    Q_OBJECT
public:
    using Item = Trash::TrashedItem;

    // Restores and deletions run as jobs of `jobs` (the window's, so that its
    // panel shows them), and ask the user through `questions` (the window's,
    // so that its presenter shows them); each is a model of its own when
    // none is given.
    explicit TrashModel(QObject* parent = nullptr, JobsModel* jobs = nullptr, QuestionBoard* questions = nullptr);
    ~TrashModel() override;

    using Items = std::shared_ptr<const std::vector<Item>>;
    const std::vector<Item>& items() const { return *m_items; }
    // The same, shared: a listing is never changed once published, so what
    // this returns stays valid and as it was after later listings.
    Items sharedItems() const { return m_items; }
    // True from reload() until the listing is complete, sizes too: the items
    // come first (trashed folders with sizeKnown false) and the sizes of
    // folders not seen before follow in a second itemsChanged.
    bool isLoading() const { return m_loading; }
    // Whether every item's size is known, folders too.
    bool sizesKnown() const { return !m_sizesPending; }
    bool isEmpty() const { return m_items->empty(); }
    QuestionBoard* questions() const { return m_questions; }
    // The failure of the last restore or delete, naming the items; cleared by
    // the next. It is also shown as an alert.
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // Progress of the running restore or delete; absent when none runs.
    const std::optional<JobProgress>& progress() const { return m_progress; }
    enum class Operation { restore, erase };
    // What the running job does; meaningful while progress is present.
    Operation operation() const { return m_operation; }

    void reload();

    // Where a tab goes to show the trash: the home trash's files folder, so
    // that history, the path bar and reloads treat it as a real folder.
    static Path placeLocation();

    // Puts the items back, asking first, as questions of the job, about each
    // item whose original location is taken (the copy question: both
    // versions, Replace, Keep Both, Skip, "apply to all" while more clash,
    // Cancel), one at a time until an answer applies to all the rest. The
    // names are looked at on the job's thread (a location may lie on a
    // stalled mount), and all are asked before anything moves: a cancelled
    // or dismissed question restores nothing.
    void restoreAsking(std::vector<Item> items);
    // Asks to delete the items for good, stating how many and their total
    // size (so every size must be known: otherwise nothing is asked), and
    // erases them once confirmed.
    void confirmErase(std::vector<Item> items);
    // The items whose original location is taken now, in order.
    static std::vector<Item> conflicts(const std::vector<Item>& items);
    // Puts each item back where it came from, recreating missing folders; a
    // taken name is resolved by `resolution` (replace trashes what is there).
    // The entry goes only after the item is back.
    void restore(std::vector<Item> items, ConflictResolution resolution);
    // Deletes for good: the only place Corvane deletes. A failure names the
    // item; the other items are still deleted.
    void erase(std::vector<Item> items);
    void cancel();
    void clearErrorMessage();

    // Removes, on the global pool, the entries of the user's trash folders
    // whose items are gone (Trash::removeOrphanEntries): what a deletion or
    // restore killed half-way leaves. For the app's start.
    static void removeOrphanEntriesInBackground();

    // Restores one item synchronously (any thread): for tests and the worker.
    static void restoreItem(const Item& item, ConflictResolution resolution);

    // How the place shows an item: the name it had (the storage name only
    // when its original path has none, as "/" does) and the folder it came
    // from. Never the storage name in files/ otherwise.
    static QString shownName(const Item& item);
    static QString shownLocation(const Item& item);
    // A failure on `item` in the user's language, naming the item as shown,
    // an entry inside it by its path from there, and where it came from.
    static QString failureMessage(const Item& item, const std::exception& error, const Localization& loc);

signals:
    void itemsChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void progressChanged();
    // A restore or delete ended (also when cancelled).
    void finished();

private:
    using Watchers = std::vector<std::unique_ptr<DirectoryWatcher>>;
    using KnownSizes = std::shared_ptr<const Trash::KnownFolderSizes>;
    struct Listing {
        std::vector<Path> folders;
        std::shared_ptr<Watchers> watchers;
        Items items;
        KnownSizes folderSizes;  // set when no folder size is left to walk
    };
    // The items again with the sizes of the folders the listing left unknown.
    struct Sized {
        Items items;
        KnownSizes folderSizes;
    };
    static Sized list(QPointer<TrashModel> self, std::uint64_t generation, std::vector<Path> watched,
                      KnownSizes known, std::shared_ptr<std::atomic<bool>> cancel);
    void publish(std::uint64_t generation, Listing listing);
    void publishSizes(std::uint64_t generation, Sized sized);
    void setItems(Items items, KnownSizes folderSizes);
    static std::vector<Path> foldersToWatch(const std::vector<Path>& trashFolders);
    static Watchers startWatchers(QPointer<TrashModel> self, const std::vector<Path>& folders);
    using Work = std::function<void(const Item&, const std::atomic<bool>* cancel)>;
    // `before` runs first on the job's thread (where questions are asked).
    void run(Operation operation, std::vector<Item> items, Work work, std::function<void(Job&)> before = {});
    void askUser(std::uint64_t jobId, QObject* owner);
    void jobProgressed(std::uint64_t id);
    void jobEnded(const Job::Snapshot& end, QStringList messages);

    Items m_items = std::make_shared<const std::vector<Item>>();
    bool m_loading = false;
    bool m_sizesPending = false;
    std::uint64_t m_generation = 0;
    // Stops the folder walks of a listing that a newer one superseded.
    std::shared_ptr<std::atomic<bool>> m_stopMeasuring;
    Watchers m_watchers;
    // Sizes of the trashed folders last listed, so a reload walks only new ones.
    KnownSizes m_folderSizes;
    std::vector<Path> m_watched;
    std::optional<QString> m_errorMessage;
    std::optional<JobProgress> m_progress;
    JobsModel* m_jobs;
    QuestionBoard* m_questions;
    std::uint64_t m_jobId = 0;
    Operation m_operation = Operation::restore;
};

}  // namespace corvane
