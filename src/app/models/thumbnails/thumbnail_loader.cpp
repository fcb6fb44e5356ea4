/*
 * Loads thumbnails for the views on the UI thread, while reading the cache and making pictures
 * runs as jobs on a work group. Each client registers what it shows through setWanted.
 * rebuildQueue flattens every client's requests into m_queue, and pump starts jobs up to the
 * thread limit, skipping keys that are already kept, known to have none, or running. Each job runs
 * loadOrMake and posts its picture back to finished, which records a miss in m_none or keeps the
 * pixmap in the least-recently-used store, then pumps again. dropUnshownFolders cancels jobs and
 * drops kept pictures and misses for folders no client shows.
 */
#include "app/models/thumbnails/thumbnail_loader.h"

#include <algorithm>
#include <mutex>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>

#include "app/models/support/async.h"
#include "app/models/thumbnails/thumbnail_store.h"
#include "core/thumbnails/thumbnail_names.h"
#include "core/watch/mount_table.h"

namespace corvane {

namespace {

// Joins path, size and modification time in whole seconds with newlines, as
// "/d/x.png\n128\n<seconds>", so a new size or a new time gives a new key. dropUnshownFolders
// reads the folder back from the text before the first newline.
std::string keyOf(const FileItem& item, int pixels)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(item.modificationDate.time_since_epoch());
    return item.url().native() + '\n' + std::to_string(pixels) + '\n' + std::to_string(seconds.count());
}

// Whether the folder is on a network or FUSE mount; asked once per folder.
bool isRemoteFolder(const Path& folder)
{
    // The lock is released while MountTable is asked, so a slow lookup does not block other jobs;
    // two jobs may then both ask for one folder, and each stores its answer.
    static std::mutex lock;
    static std::unordered_map<std::string, bool> known;
    {
        const std::lock_guard guard(lock);
        if (const auto found = known.find(folder.native()); found != known.end())
            return found->second;
    }
    const bool remote = MountTable::isRemote(folder);
    const std::lock_guard guard(lock);
    known[folder.native()] = remote;
    return remote;
}

bool canMake(const ThumbnailMaker& maker, const QString& mimeType)
{
    // Qt's decodable types are listed once, on the first call.
    static const QList<QByteArray> pictures = QImageReader::supportedMimeTypes();
    return mimeType == QLatin1String("application/pdf") || pictures.contains(mimeType.toLatin1())
           || maker.hasThumbnailerFor(mimeType);
}

// Copies of what a pool task needs, so the task reads none of the loader's members off the UI
// thread.
struct Job {
    Path file;
    int pixels = 0;
    Path root;
    bool remoteFiles = false;
};

// The picture at the shown size: from the cache, else made and stored there.
// Null when the file has none (or the work was cancelled).
QImage loadOrMake(const Job& job, const ThumbnailMaker& maker, const std::atomic<bool>& cancelled)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(job.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    // A cache that is not the user's alone is neither read nor written, and
    // then there are no thumbnails at all.
    if (!ThumbnailStore::prepare(job.root))
        return {};
    // Path, modification second and size identify this version of the file in the cache.
    const ThumbnailSubject subject{job.file, std::int64_t(st.st_mtim.tv_sec), std::int64_t(st.st_size)};
    const auto flavor = ThumbnailNames::flavorFor(job.pixels);
    QImage image = ThumbnailStore::load(job.root, flavor, subject);
    if (image.isNull()) {
        // Cheap checks come before the costly ones: a cancelled job, or a file already recorded as
        // failing, is never made again.
        if (cancelled.load() || ThumbnailStore::hasFailed(job.root, subject))
            return {};
        // The mount check only guards making, so pictures already cached for remote files are
        // still shown.
        if (!job.remoteFiles && isRemoteFolder(job.file.parent_path()))
            return {};
        const QString type = ThumbnailMaker::mimeTypeOf(job.file);
        if (!canMake(maker, type))
            return {};
        // Made at the flavor's pixel size, the cache's own size, not at job.pixels; it is scaled
        // to the shown size below.
        image = maker.make(job.file, type, ThumbnailNames::pixelSize(flavor), cancelled);
        // A cancelled make is neither saved nor recorded as failed, so it can be tried again.
        if (cancelled.load())
            return {};
        if (image.isNull()) {
            ThumbnailStore::recordFailure(job.root, subject);
            return {};
        }
        ThumbnailStore::save(job.root, flavor, subject, image, type);
    }
    // Only shrinks: a cached picture larger than the shown size is scaled down to a longest side
    // of job.pixels, and a smaller one is returned as is.
    if (image.width() > job.pixels || image.height() > job.pixels)
        image = image.scaled(job.pixels, job.pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace

const ThumbnailMaker& ThumbnailLoader::MakerSource::get()
{
    // The first job builds the maker, and other jobs block here until it exists. `given` is moved
    // into the maker, and with `find` set it is first replaced by the installed thumbnailers.
    std::call_once(once, [this] {
        if (find)
            given = Thumbnailers::installed(Thumbnailers::searchFolders(), qgetenv("PATH").toStdString());
        maker = std::make_unique<ThumbnailMaker>(std::move(given));
    });
    return *maker;
}

// The MakerSource is shared with every job, so it outlives the loader while jobs still run.
ThumbnailLoader::ThumbnailLoader(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_maker(std::make_shared<MakerSource>())
{
    m_maker->given = m_options.thumbnailers;
    m_maker->find = m_options.findThumbnailers;
}

ThumbnailLoader::~ThumbnailLoader()
{
    // Every job is told to stop, then the destructor waits for all of them before the members go.
    for (auto& [key, running] : m_running)
        running.cancelled->store(true);
    m_work.wait();
}

ThumbnailLoader& ThumbnailLoader::shared()
{
    // QPointer turns null if the application deletes the loader, and a later call then creates a
    // new one.
    static QPointer<ThumbnailLoader> loader;
    if (!loader) {
        Options options;
        options.cacheRoot = ThumbnailNames::cacheRoot();
        options.findThumbnailers = true;
        loader = new ThumbnailLoader(std::move(options), QCoreApplication::instance());
    }
    return *loader;
}

bool ThumbnailLoader::isCandidate(const FileItem& item) const
{
    // Empty files are skipped, and so are files inside the cache, so no thumbnail is made of a
    // thumbnail.
    return !item.isDirectory && item.size > 0 && item.size <= m_options.maxFileSize
           && !ThumbnailNames::isInCache(m_options.cacheRoot, item.url());
}

QPixmap ThumbnailLoader::cached(const FileItem& item, int pixels)
{
    const auto found = m_byKey.find(keyOf(item, pixels));
    if (found == m_byKey.end())
        return {};
    // splice moves the node to the front without copying, so every iterator in m_byKey stays
    // valid.
    m_lru.splice(m_lru.begin(), m_lru, found->second);
    return found->second->pixmap;
}

void ThumbnailLoader::setWanted(const QObject* client, const Path& folder, const FileItemList& items, int pixels)
{
    Wanted& wanted = m_wanted[client];
    const bool folderChanged = wanted.folder != folder;
    wanted.folder = folder;
    wanted.requests.clear();
    for (const FileItem& item : items)
        if (isCandidate(item))
            wanted.requests.push_back({item, pixels});
    // Only a change of folder drops other folders' work; a scroll within one folder just replaces
    // the queue.
    if (folderChanged)
        dropUnshownFolders();
    rebuildQueue();
    pump();
}

void ThumbnailLoader::forget(const QObject* client)
{
    // No pump follows: removing requests starts nothing new.
    if (m_wanted.erase(client) == 0)
        return;
    dropUnshownFolders();
    rebuildQueue();
}

bool ThumbnailLoader::isShown(const Path& folder) const
{
    return std::any_of(m_wanted.begin(), m_wanted.end(), [&](const auto& entry) { return entry.second.folder == folder; });
}

void ThumbnailLoader::dropUnshownFolders()
{
    for (auto& [key, running] : m_running)
        if (!isShown(running.folder))
            running.cancelled->store(true);
    for (auto it = m_lru.begin(); it != m_lru.end();) {
        if (isShown(it->folder)) {
            ++it;
            continue;
        }
        m_keptBytes -= it->bytes;
        m_byKey.erase(it->key);
        it = m_lru.erase(it);
    }
    std::erase_if(m_none, [this](const std::string& key) {
        // A miss is dropped when the folder before the key's first newline is no longer shown.
        return !isShown(Path(key.substr(0, key.find('\n'))).parent_path());
    });
}

void ThumbnailLoader::rebuildQueue()
{
    m_queue.clear();
    for (const auto& [client, wanted] : m_wanted)
        for (const Request& request : wanted.requests)
            m_queue.push_back(request);
    // m_wanted is ordered by client pointer; after the reverse, the first client's most wanted
    // item sits at the back, where pump takes from.
    std::reverse(m_queue.begin(), m_queue.end());
}

void ThumbnailLoader::pump()
{
    // At least one job runs even when `threads` is zero or negative.
    while (int(m_running.size()) < std::max(1, m_options.threads) && !m_queue.empty()) {
        const Request request = std::move(m_queue.back());
        m_queue.pop_back();
        const std::string key = keyOf(request.item, request.pixels);
        // The same item wanted by two clients, or already handled, is skipped here rather than in
        // the queue.
        if (m_byKey.count(key) > 0 || m_none.count(key) > 0 || m_running.count(key) > 0)
            continue;
        start(request);
    }
    // idle is also emitted when nothing needed starting.
    if (m_running.empty() && m_queue.empty())
        emit idle();
}

void ThumbnailLoader::start(const Request& request)
{
    const std::string key = keyOf(request.item, request.pixels);
    // The flag is shared by the job and the loader, so either side may outlive the other.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_running[key] = {request.item.url().parent_path(), cancelled};
    const Job job{request.item.url(), request.pixels, m_options.cacheRoot, m_options.remoteFiles};
    QPointer<ThumbnailLoader> self(this);
    // Jobs priority, a little below the window: the UI thread comes first on
    // a busy machine, and so do the external thumbnailers the task starts
    // (they inherit its thread's nice). Not background, where a search left
    // running would come first. The loader's own limit keeps thumbnails to a
    // few of the jobs' slots.
    m_work.submit([self, job, key, cancelled, source = m_maker] {
        QImage image = loadOrMake(job, source->get(), *cancelled);
        postToUi(self, [key, file = job.file, image = std::move(image), cancelled](ThumbnailLoader* loader) {
            // The flag is read again on arrival: a cancel after the job ended still discards its
            // result.
            loader->finished(key, file, image, cancelled->load());
        });
    }, Priority::jobs);
}

void ThumbnailLoader::finished(const std::string& key, const Path& file, const QImage& image, bool cancelled)
{
    // A cancelled result leaves no trace, so the item is loaded again when it is next wanted.
    m_running.erase(key);
    if (!cancelled) {
        if (image.isNull())
            m_none.insert(key);
        else if (isShown(file.parent_path()))
            keep(key, file.parent_path(), QPixmap::fromImage(image));
        emit thumbnailReady(file);
    }
    pump();
}

void ThumbnailLoader::keep(const std::string& key, const Path& folder, QPixmap pixmap)
{
    // Counted at 4 bytes per pixel: a 256 × 192 pixmap counts as 196608 bytes.
    const std::size_t bytes = std::size_t(pixmap.width()) * std::size_t(pixmap.height()) * 4;
    m_lru.push_front({key, folder, std::move(pixmap), bytes});
    m_byKey[key] = m_lru.begin();
    m_keptBytes += bytes;
    // The oldest entries go first; the newest stays even when it alone exceeds the budget.
    while (m_keptBytes > m_options.budgetBytes && m_lru.size() > 1) {
        m_keptBytes -= m_lru.back().bytes;
        m_byKey.erase(m_lru.back().key);
        m_lru.pop_back();
    }
}

}  // namespace corvane
