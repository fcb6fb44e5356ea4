/*
 * Resolves the icons of files and folders from the icon themes installed on the machine and caches
 * them as QIcons. installIconTheme picks a theme, extends QIcon's search paths and builds one
 * IconTheme: the chain of that theme, the themes it inherits and hicolor, published as a shared
 * pointer under installMutex. themeIconProvider captures that pointer in a provider that turns a
 * path into MIME icon names and reads their pictures as QImages on background threads.
 * IconCache::icon runs the provider on the pool, then on the UI thread makes the QIcon, shared by
 * every path with the same pictures, and keeps it per path.
 */
#include "app/models/support/icon_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>

#include "app/models/support/async.h"

namespace corvane {

namespace {

// Larger pictures are read at this size: they cost memory for every icon
// name and are never drawn larger.
constexpr int largestIconSize = 256;

// One theme's icon folders, read from its index.theme.
struct ThemeFolder {
    QString relative;  // "48x48/mimetypes"
    // Nominal pixel size; readTheme drops folders whose Size is not positive.
    int size = 0;
    // MinSize and MaxSize default to Size when index.theme omits them; only scalable folders use
    // the range.
    int minSize = 0;
    int maxSize = 0;
    bool scalable = false;
};

// One theme as readTheme finds it; each folder is looked for under every root, in search-path
// order.
struct Theme {
    QString name;
    QStringList roots;  // every search path's folder of this theme
    QList<ThemeFolder> folders;
    QStringList inherits;
};

// Returns nullopt when no search path holds an index.theme for the name, even if a folder of that
// name exists. The index is taken from the first root that has one, but every root is kept, so
// icons spread over several search paths are all found. Folders whose Scale is not 1 are skipped,
// so only unscaled pictures are used.
std::optional<Theme> readTheme(const QString& name, const QStringList& searchPaths)
{
    Theme theme;
    theme.name = name;
    QString indexFile;
    for (const QString& base : searchPaths) {
        const QString root = base + QLatin1Char('/') + name;
        if (!QFileInfo(root).isDir())
            continue;
        theme.roots.append(root);
        if (indexFile.isEmpty() && QFileInfo::exists(root + QStringLiteral("/index.theme")))
            indexFile = root + QStringLiteral("/index.theme");
    }
    if (indexFile.isEmpty())
        return std::nullopt;
    QSettings index(indexFile, QSettings::IniFormat);
    theme.inherits = index.value(QStringLiteral("Icon Theme/Inherits")).toStringList();
    const QStringList folders = index.value(QStringLiteral("Icon Theme/Directories")).toStringList();
    for (const QString& relative : folders) {
        if (relative.isEmpty())
            continue;
        index.beginGroup(relative);
        ThemeFolder folder;
        folder.relative = relative;
        folder.size = index.value(QStringLiteral("Size")).toInt();
        folder.minSize = index.value(QStringLiteral("MinSize"), folder.size).toInt();
        folder.maxSize = index.value(QStringLiteral("MaxSize"), folder.size).toInt();
        folder.scalable = index.value(QStringLiteral("Type")).toString() == QLatin1String("Scalable");
        const int scale = index.value(QStringLiteral("Scale"), 1).toInt();
        index.endGroup();
        if (folder.size > 0 && scale == 1)
            theme.folders.append(folder);
    }
    return theme;
}

// Only checks that some search path holds the theme's index.theme, without parsing it as readTheme
// does.
bool themeInstalled(const QString& name, const QStringList& searchPaths)
{
    for (const QString& base : searchPaths)
        if (QFileInfo::exists(base + QLatin1Char('/') + name + QStringLiteral("/index.theme")))
            return true;
    return false;
}

// A candidate picture; minSize and maxSize matter only when scalable is set.
struct IconFile {
    QString path;
    int size = 0;
    bool scalable = false;
    int minSize = 0;
    int maxSize = 0;
};

// Asking loads every image-format plugin, so it is asked once, on first need
// (an icon lookup on a background thread), not while the window starts.
bool svgSupported()
{
    // A function-local static is initialised once even when several background threads reach it
    // together, so the formats are asked for only once.
    static const bool svg = QImageReader::supportedImageFormats().contains("svg");
    return svg;
}

// The selected theme, the themes it inherits, then hicolor, with the pictures
// already loaded by icon name. Immutable after construction except for that
// memo, which has its own lock, so any thread may use it.
class IconTheme {
public:
    // Builds the chain depth first: a theme's inherited themes go in front of those still pending,
    // so they come before its siblings. For example, A inheriting B and C, with B inheriting D,
    // gives A, B, D, C. A name already seen is skipped, which also ends inheritance loops, and
    // themes without an index are left out. hicolor is added last unless the walk already reached
    // it.
    IconTheme(const QString& selected, const QStringList& searchPaths)
    {
        QStringList pending{selected};
        QStringList seen;
        while (!pending.isEmpty()) {
            const QString name = pending.takeFirst();
            if (name.isEmpty() || seen.contains(name))
                continue;
            seen.append(name);
            if (auto theme = readTheme(name, searchPaths)) {
                pending = theme->inherits + pending;
                m_chain.push_back(std::move(*theme));
            }
        }
        if (!seen.contains(QStringLiteral("hicolor")))
            if (auto theme = readTheme(QStringLiteral("hicolor"), searchPaths))
                m_chain.push_back(std::move(*theme));
    }

    // The first theme in the chain that has the icon at any size wins.
    QList<IconFile> files(const QString& name) const
    {
        // Fixed-size folders give one file per size: the first root and suffix that has it, .png
        // before .xpm. SVGs are used only when the theme has no fixed-size picture at all and Qt
        // can read SVG. The std::map keeps the result smallest first; a theme with neither kind is
        // passed over for the next in the chain.
        static const QStringList fixedSuffixes{QStringLiteral(".png"), QStringLiteral(".xpm")};
        for (const Theme& theme : m_chain) {
            std::map<int, IconFile> bySize;
            QList<IconFile> scalable;
            for (const ThemeFolder& folder : theme.folders) {
                for (const QString& root : theme.roots) {
                    const QString stem = root + QLatin1Char('/') + folder.relative + QLatin1Char('/') + name;
                    if (folder.scalable) {
                        if (svgSupported() && QFileInfo::exists(stem + QStringLiteral(".svg")))
                            scalable.append({stem + QStringLiteral(".svg"), folder.size, true, folder.minSize,
                                             folder.maxSize});
                        continue;
                    }
                    for (const QString& suffix : fixedSuffixes)
                        if (!bySize.count(folder.size) && QFileInfo::exists(stem + suffix))
                            bySize[folder.size] = {stem + suffix, folder.size};
                }
            }
            QList<IconFile> found;
            for (const auto& [size, file] : bySize)
                found.append(file);
            if (found.isEmpty())
                found = scalable;
            if (!found.isEmpty())
                return found;
        }
        return {};
    }

    // The pictures of the named icon; empty when the theme lacks it.
    IconBox images(const QString& name) const
    {
        {
            // The lock is released while files are read, so a slow disk does not stall other
            // threads' lookups. Two threads missing the same name both read it; emplace keeps
            // whichever box was stored first and returns that one to both.
            std::lock_guard lock(m_mutex);
            if (auto it = m_images.find(name); it != m_images.end())
                return it->second;
        }
        IconBox box;
        for (const IconFile& file : files(name)) {
            if (file.scalable) {
                // A scalable file is rendered at each of these sizes inside its range, a maxSize
                // below minSize counting as minSize: minSize 16 and maxSize 512 give all five,
                // minSize 32 and maxSize 0 only 32.
                for (int size : {16, 32, 64, 128, 256})
                    if (size >= file.minSize && size <= std::max(file.maxSize, file.minSize))
                        box.images.append(readImage(file.path, size));
            } else {
                // Size 0 reads the picture at its own size; larger pictures are shrunk to 256 by
                // 256.
                box.images.append(readImage(file.path, file.size > largestIconSize ? largestIconSize : 0));
            }
        }
        // Unreadable files give null images and are dropped, so a name whose files all fail yields
        // an empty box and provideIcon moves on to its next name.
        box.images.removeIf([](const QImage& image) { return image.isNull(); });
        std::lock_guard lock(m_mutex);
        return m_images.emplace(name, box).first->second;
    }

private:
    static QImage readImage(const QString& path, int size)
    {
        QImageReader reader(path);
        if (size > 0)
            reader.setScaledSize(QSize(size, size));
        // Every picture, whatever its file format, ends up in the same pixel format.
        return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    std::vector<Theme> m_chain;
    mutable std::mutex m_mutex;
    mutable std::map<QString, IconBox> m_images;
};

// installMutex guards only the pointer; the chain it points to is immutable, so readers keep using
// their copy after the lock is released.
std::mutex installMutex;
std::shared_ptr<const IconTheme> installedTheme;

std::shared_ptr<const IconTheme> currentTheme()
{
    std::lock_guard lock(installMutex);
    return installedTheme;
}

// User data icons, then ~/.icons, then each XDG data folder's icons, then /usr/share/icons;
// installIconTheme skips those already among QIcon's paths.
QStringList standardIconFolders()
{
    QStringList folders;
    folders.append(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/icons"));
    folders.append(QDir::homePath() + QStringLiteral("/.icons"));
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(data + QStringLiteral("/icons"));
    folders.append(QStringLiteral("/usr/share/icons"));
    return folders;
}

// Keeps the desktop's theme unless it is hicolor or not installed, then tries Adwaita, then the
// first folder, by name within each search path in turn, whose index.theme lists directories,
// skipping hicolor and default. hicolor is the last resort.
QString chooseTheme(const QStringList& searchPaths)
{
    const QString current = QIcon::themeName();
    if (!current.isEmpty() && current != QLatin1String("hicolor") && themeInstalled(current, searchPaths))
        return current;
    if (themeInstalled(QStringLiteral("Adwaita"), searchPaths))
        return QStringLiteral("Adwaita");
    for (const QString& base : searchPaths) {
        const QStringList names = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            if (name == QLatin1String("hicolor") || name == QLatin1String("default"))
                continue;
            const QSettings index(base + QLatin1Char('/') + name + QStringLiteral("/index.theme"),
                                  QSettings::IniFormat);
            if (!index.value(QStringLiteral("Icon Theme/Directories")).toStringList().isEmpty())
                return name;
        }
    }
    return QStringLiteral("hicolor");
}

// A plain page or folder, for machines without any icon theme.
QImage drawnGlyph(bool folder)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 90), 2));
    if (folder) {
        painter.setBrush(QColor(110, 150, 200));
        QPainterPath path;
        path.moveTo(6, 14);
        path.lineTo(26, 14);
        path.lineTo(30, 20);
        path.lineTo(58, 20);
        path.lineTo(58, 54);
        path.lineTo(6, 54);
        path.closeSubpath();
        painter.drawPath(path);
    } else {
        painter.setBrush(QColor(240, 240, 240));
        painter.drawRect(QRectF(14, 6, 36, 52));
    }
    return image;
}

// stat follows symbolic links, so a link to a folder gets the folder icon; a path that cannot be
// stat'ed is treated as a file. Names are tried in order until the theme has pictures for one: the
// MIME type's icon, its generic icon, then folder, or the two generic file names.
IconBox provideIcon(const IconTheme& theme, const Path& url)
{
    struct stat st;
    const bool isDirectory = ::stat(url.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    // By name only: reading every file's content to guess its type would cost
    // a disk read per row.
    const QMimeDatabase mimes;
    const QMimeType mime = isDirectory ? mimes.mimeTypeForName(QStringLiteral("inode/directory"))
                                       : mimes.mimeTypeForFile(plainName(lastComponent(url)),
                                                               QMimeDatabase::MatchExtension);
    QStringList names{mime.iconName(), mime.genericIconName()};
    if (isDirectory)
        names.append(QStringLiteral("folder"));
    else
        names.append({QStringLiteral("text-x-generic"), QStringLiteral("application-x-generic")});
    for (const QString& name : names) {
        if (name.isEmpty())
            continue;
        IconBox box = theme.images(name);
        if (!box.images.isEmpty())
            return box;
    }
    // Drawn once per kind; sharing the image lets the cache share one QIcon.
    static const IconBox folderGlyph{{drawnGlyph(true)}};
    static const IconBox fileGlyph{{drawnGlyph(false)}};
    return isDirectory ? folderGlyph : fileGlyph;
}

}  // namespace

// The flag is set before the work, so a second call returns at once; the header limits this to the
// UI thread. Qt's own search paths stay first and the standard folders are appended only when
// absent. The IconTheme is built before the lock is taken, so readers of currentTheme wait only
// for the pointer swap.
void installIconTheme()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    QStringList searchPaths = QIcon::themeSearchPaths();
    for (const QString& folder : standardIconFolders())
        if (!searchPaths.contains(folder))
            searchPaths.append(folder);
    QIcon::setThemeSearchPaths(searchPaths);
    const QString theme = chooseTheme(searchPaths);
    QIcon::setThemeName(theme);
    QIcon::setFallbackThemeName(QStringLiteral("hicolor"));

    auto index = std::make_shared<const IconTheme>(theme, searchPaths);
    std::lock_guard lock(installMutex);
    installedTheme = std::move(index);
}

IconProvider themeIconProvider()
{
    installIconTheme();
    std::shared_ptr<const IconTheme> theme = currentTheme();
    // The provider holds its own shared pointer, so the chain it reads lives as long as the
    // provider does.
    return [theme](const Path& url) { return provideIcon(*theme, url); };
}

QStringList iconThemeFiles(const QString& name)
{
    QStringList paths;
    // Before installIconTheme the pointer is null and the result is empty.
    if (const auto theme = currentTheme())
        for (const IconFile& file : theme->files(name))
            paths.append(file.path);
    return paths;
}

IconCache::IconCache(IconProvider provider, QObject* parent) : QObject(parent), m_provider(std::move(provider)) {}

IconCache& IconCache::shared()
{
    // Lives to the end of the process, like the icons it holds.
    static IconCache* cache = new IconCache(themeIconProvider());
    // The cache is heap-allocated and never deleted, so it outlives every receiver and is never
    // torn down after the application object.
    return *cache;
}

std::optional<QIcon> IconCache::cachedIcon(const Path& url) const
{
    const auto it = m_cache.find(url.native());
    if (it == m_cache.end())
        return std::nullopt;
    return it->second;
}

// A hit calls done synchronously. On a miss the task takes its own copy of the provider, so the
// background thread never touches the cache; the IconBox travels by shared pointer to the UI
// thread, where the QIcon is made and stored. If the cache itself is gone by then, the result is
// dropped.
void IconCache::icon(const Path& url, QObject* receiver, Done done)
{
    if (const auto it = m_cache.find(url.native()); it != m_cache.end()) {
        done(it->second);
        return;
    }
    QPointer<IconCache> self(this);
    QPointer<QObject> guard(receiver);
    // A null receiver and a receiver destroyed meanwhile both leave guard null; this flag tells
    // them apart, so only the first still gets done.
    const bool hasReceiver = receiver != nullptr;
    startInBackground(
        [self, guard, hasReceiver, url, provider = m_provider, done = std::move(done)]() mutable {
            auto box = std::make_shared<IconBox>(provider(url));
            postToUi(self, [guard, hasReceiver, url, box, done = std::move(done)](IconCache* cache) {
                const QIcon icon = cache->iconFor(*box);
                cache->m_cache[url.native()] = icon;
                if (!hasReceiver || guard)
                    done(icon);
            });
        });
}

// Boxes are recognised by their first image's cacheKey: copies of one QImage, as the theme's
// per-name memo and the static glyphs hand out, share that key, so every path with that picture
// gets the same QIcon. An empty box yields a null QIcon.
QIcon IconCache::iconFor(const IconBox& box)
{
    if (box.images.isEmpty())
        return {};
    const qint64 key = box.images.front().cacheKey();
    if (const auto it = m_iconsByImage.constFind(key); it != m_iconsByImage.constEnd())
        return *it;
    QIcon icon;
    for (const QImage& image : box.images)
        icon.addPixmap(QPixmap::fromImage(image));
    m_iconsByImage.insert(key, icon);
    return icon;
}

QIcon IconCache::placeholder()
{
    // Drawn rather than looked up, so the first row painted never waits on the
    // theme's files; one picture per common size keeps it sharp at any scale.
    // Never destroyed: pixmaps must not outlive the application object.
    static const QIcon* icon = [] {
        auto* dimmed = new QIcon;
        for (int size : {16, 24, 32, 48, 64, 128})
            dimmed->addPixmap(QPixmap::fromImage(placeholderImage(size)));
        return dimmed;
    }();
    return *icon;
}

QImage placeholderImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shape is drawn on a 16-unit grid: at size 32 the unit is 2, the page runs from 7,3 to
    // 25,29 and the fold cuts 6 pixels off its top right corner.
    const qreal unit = size / 16.0;
    // A page with a folded corner, in a mid grey at half strength: the
    // secondary style of a document symbol.
    const QRectF page(3.5 * unit, 1.5 * unit, 9 * unit, 13 * unit);
    const qreal fold = 3 * unit;
    QPainterPath outline;
    outline.moveTo(page.topLeft());
    // Top edge up to the fold, the diagonal of the folded corner, then down the right side and
    // back along the bottom.
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    painter.setOpacity(0.5);
    // The pen is at least one pixel wide so the outline still shows at 16 pixels and below.
    painter.setPen(QPen(QColor(150, 150, 150), std::max(1.0, unit)));
    painter.setBrush(QColor(150, 150, 150, 60));
    painter.drawPath(outline);
    return image;
}

}  // namespace corvane
