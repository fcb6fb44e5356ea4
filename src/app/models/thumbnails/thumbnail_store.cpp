#include "app/models/support/read_only_file.h"
#include "app/models/thumbnails/thumbnail_store.h"

#include <array>
#include <cerrno>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include "app/models/thumbnails/png_text.h"
#include "core/support/handles.h"
#include "core/filesystem/private_folder.h"

namespace corvane::ThumbnailStore {

namespace {

using ThumbnailNames::Flavor;

// Thumbnails are small: a larger file is none.
constexpr qint64 largestThumbnail = 16 * 1024 * 1024;
// A stamp is read from the start of a file alone, and must end within it:
// a few texts of a few hundred bytes, a long URI at most.
constexpr qint64 stampBytes = 256 * 1024;

// The file, open, when it may be a thumbnail.
std::unique_ptr<QFile> openThumbnail(const Path& file)
{
    std::unique_ptr<QFile> device = openForReading(file);
    if (!device || device->size() > largestThumbnail)
        return nullptr;
    return device;
}

// Whether `folder` and every folder above it up to `root` are the user's
// alone: a thumbnail there was written by the user's programs, and one
// written there cannot be read or swapped by another account.
bool isPrivatePath(const Path& root, Path folder)
{
    for (;;) {
        if (!isPrivateFolder(folder))
            return false;
        if (folder == root)
            return true;
        if (!folder.has_relative_path() || folder.parent_path() == folder)
            return false;
        folder = folder.parent_path();
    }
}

// Earlier versions created the cache under the user's umask, so a umask of
// 002 left the user's own folders group-writable: refusing them would end
// thumbnails for good, so they become owner-only. A folder every account may
// write to stays refused: anyone could have planted files in it.
void makeOwnFolderPrivate(const Path& folder)
{
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return;
    if (st.st_uid == ::getuid() && (st.st_mode & S_IWGRP) != 0 && (st.st_mode & S_IWOTH) == 0)
        ::fchmod(fd.get(), S_IRWXU);
}

// Creates the folders from `root` down to `folder` owner-only (the cache
// tells which files the user has), then checks that they are the user's.
bool makeFolders(const Path& root, const Path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(root.parent_path(), error);
    Path current = root;
    ::mkdir(current.c_str(), S_IRWXU);
    makeOwnFolderPrivate(current);
    for (const Path& part : folder.lexically_relative(root)) {
        current /= part;
        ::mkdir(current.c_str(), S_IRWXU);
        makeOwnFolderPrivate(current);
    }
    return isPrivatePath(root, folder);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool writePng(const Path& root, const Path& target, const QImage& image, const ThumbnailNames::Stamp& stamp)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!QImageWriter(&buffer, "png").write(image))
            return false;
    }
    png = PngText::withTextChunks(png, stamp);
    if (png.isEmpty() || !makeFolders(root, target.parent_path()))
        return false;
    std::string temp = target.native() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());  // created with mode 0600
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, png) & (::close(fd) == 0);
    if (written && ::rename(temp.c_str(), target.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

}  // namespace

ThumbnailNames::Stamp readStamp(const Path& png)
{
    const std::unique_ptr<QFile> device = openThumbnail(png);
    return device ? PngText::textChunks(device->read(stampBytes)) : ThumbnailNames::Stamp();
}

bool prepare(const Path& root)
{
    return makeFolders(root, root);
}

QImage load(const Path& root, Flavor flavor, const ThumbnailSubject& subject)
{
    const std::string uri = ThumbnailNames::uriOf(subject.file);
    constexpr std::array<Flavor, 4> order{Flavor::normal, Flavor::large, Flavor::xLarge, Flavor::xxLarge};
    for (Flavor candidate : order) {
        if (ThumbnailNames::pixelSize(candidate) < ThumbnailNames::pixelSize(flavor))
            continue;
        const Path file = ThumbnailNames::thumbnailPath(root, candidate, subject.file);
        if (!isPrivatePath(root, file.parent_path()))
            continue;
        const std::unique_ptr<QFile> device = openThumbnail(file);
        if (!device)
            continue;
        // The stamp first: a file that is not this one's thumbnail is not read through.
        QByteArray png = device->read(stampBytes);
        if (!ThumbnailNames::isValid(PngText::textChunks(png), uri, subject.mtimeSeconds, subject.size))
            continue;
        png += device->read(largestThumbnail - png.size());
        QImage image;
        image.loadFromData(png, "png");
        if (!image.isNull())
            return image;
    }
    return {};
}

bool save(const Path& root, Flavor flavor, const ThumbnailSubject& subject, const QImage& image, const QString& mimeType)
{
    const std::string uri = ThumbnailNames::uriOf(subject.file);
    const auto stamp = ThumbnailNames::stampFor(uri, subject.mtimeSeconds, subject.size, mimeType.toStdString());
    return writePng(root, ThumbnailNames::thumbnailPath(root, flavor, subject.file), image, stamp);
}

bool hasFailed(const Path& root, const ThumbnailSubject& subject)
{
    const Path file = ThumbnailNames::failurePath(root, subject.file);
    if (!isPrivatePath(root, file.parent_path()))
        return false;
    const ThumbnailNames::Stamp stamp = readStamp(file);
    return ThumbnailNames::isValid(stamp, ThumbnailNames::uriOf(subject.file), subject.mtimeSeconds, subject.size);
}

void recordFailure(const Path& root, const ThumbnailSubject& subject)
{
    // An empty picture: what matters is its stamp.
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    const std::string uri = ThumbnailNames::uriOf(subject.file);
    writePng(root, ThumbnailNames::failurePath(root, subject.file), blank,
             ThumbnailNames::stampFor(uri, subject.mtimeSeconds, subject.size, {}));
}

}  // namespace corvane::ThumbnailStore
