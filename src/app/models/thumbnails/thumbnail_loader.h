#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QObject>
#include <QPixmap>

#include "app/models/thumbnails/thumbnail_maker.h"
#include "core/listing/file_item.h"
#include "core/support/work_pool.h"

namespace corvane {

// Thumbnails for the views: read from the desktop's shared cache or made by a
// few tasks at once on the work pool's background priority and written back
// to it, then kept decoded, at the size shown, in a least-recently-used
// store of a fixed budget.
//
// Views say what they show (setWanted): those items are loaded in that order
// and nothing else; an item that scrolls away leaves the queue, work for a
// folder no view shows any more is cancelled, and its pictures are dropped.
// UI thread only.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    struct Options {
        Path cacheRoot;                                     // the shared cache's "thumbnails" folder
        std::int64_t maxFileSize = 100LL * 1024 * 1024;     // larger files get no thumbnail
        bool remoteFiles = false;                           // files on network and FUSE mounts
        std::size_t budgetBytes = 64 * 1024 * 1024;         // decoded pictures kept
        int threads = 2;                                    // tasks at once
        std::vector<ThumbnailerEntry> thumbnailers;         // the external thumbnailers to use
        // Look the installed thumbnailers up instead (on the pool, before the first job).
        bool findThumbnailers = false;
    };

    explicit ThumbnailLoader(Options options, QObject* parent = nullptr);
    ~ThumbnailLoader() override;

    // The process-wide loader over the user's cache and the installed
    // thumbnailers; created on first use.
    static ThumbnailLoader& shared();

    void setMaxFileSize(std::int64_t bytes) { m_options.maxFileSize = bytes; }
    void setRemoteFiles(bool allowed) { m_options.remoteFiles = allowed; }

    // Whether the item may get a thumbnail at all: a regular file within the
    // size limit and outside the cache itself (the rest is judged on the pool).
    bool isCandidate(const FileItem& item) const;

    // The item's picture at `pixels` (its longest side, in device pixels)
    // when it is loaded; a null pixmap otherwise. Marks it recently used.
    QPixmap cached(const FileItem& item, int pixels);

    // What `client` shows now, most wanted first, in `folder`. Replaces what
    // it wanted before; loading starts at once. An empty list leaves only the
    // folder as shown.
    void setWanted(const QObject* client, const Path& folder, const FileItemList& items, int pixels);
    // The client shows nothing any more (it closes or leaves thumbnails).
    void forget(const QObject* client);

    // Bytes of the pictures kept now; at most the budget.
    std::size_t keptBytes() const { return m_keptBytes; }
    int runningCount() const { return int(m_running.size()); }
    int queuedCount() const { return int(m_queue.size()); }

signals:
    // A picture for `file` is now cached (or it was found to have none).
    void thumbnailReady(const corvane::Path& file);
    // Nothing is queued or running any more.
    void idle();

private:
    struct Request {
        FileItem item;
        int pixels = 0;
    };
    struct Wanted {
        Path folder;
        std::vector<Request> requests;
    };
    struct Kept {
        std::string key;
        Path folder;
        QPixmap pixmap;
        std::size_t bytes = 0;
    };
    struct Running {
        Path folder;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };

    void rebuildQueue();
    void pump();
    void start(const Request& request);
    void finished(const std::string& key, const Path& file, const QImage& image, bool cancelled);
    void keep(const std::string& key, const Path& folder, QPixmap pixmap);
    void dropUnshownFolders();
    bool isShown(const Path& folder) const;

    Options m_options;
    // The maker, built on the pool by the first job that needs it.
    struct MakerSource {
        std::once_flag once;
        std::vector<ThumbnailerEntry> given;
        bool find = false;
        std::unique_ptr<ThumbnailMaker> maker;
        const ThumbnailMaker& get();
    };
    std::shared_ptr<MakerSource> m_maker;
    WorkGroup m_work;  // on the work pool at background priority, `threads` at once
    std::map<const QObject*, Wanted> m_wanted;
    std::vector<Request> m_queue;  // most wanted last, taken from the back
    std::unordered_map<std::string, Running> m_running;  // by key
    std::list<Kept> m_lru;                               // most recent first
    std::unordered_map<std::string, std::list<Kept>::iterator> m_byKey;
    std::unordered_set<std::string> m_none;  // keys known to have no thumbnail
    std::size_t m_keptBytes = 0;
};

}  // namespace corvane
