#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>

#include "core/listing/file_item.h"

namespace corvane {

// One picture at one or more pixel sizes. Produced off the UI thread (QImage
// is safe there, QIcon and QPixmap are not) and turned into a QIcon on it.
struct IconBox {
    QList<QImage> images;
};

// Produces the icon of a path. Called on background threads, so it must be
// safe from any thread and must not touch the cache. Never fails: a path that
// does not exist still gets an icon.
using IconProvider = std::function<IconBox(const Path&)>;

// Icons of files and folders, asked for once per path and kept for the rest of
// the process: no size limit, no eviction, no refresh. A path later replaced by
// a file of another kind keeps its first icon.
//
// UI thread only. On a miss the provider runs on the background pool at low
// priority. Requests for one path that arrive while an earlier one is still
// running each run the provider; the last to finish leaves its icon in the
// cache (callers that repaint often should remember their own pending paths).
class IconCache : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QIcon&)>;

    explicit IconCache(IconProvider provider, QObject* parent = nullptr);

    // The process-wide cache over themeIconProvider(); created on first use.
    static IconCache& shared();

    // Hands the icon of `url` to `done`: at once, before returning, when the
    // cache holds it; otherwise later on the UI thread, and only while
    // `receiver` (when given) and the cache still exist.
    void icon(const Path& url, QObject* receiver, Done done);
    std::optional<QIcon> cachedIcon(const Path& url) const;
    std::size_t size() const { return m_cache.size(); }

    // The dimmed document icon rows draw until their icon has arrived. Drawn
    // in code (no theme lookup), at several sizes.
    static QIcon placeholder();

private:
    QIcon iconFor(const IconBox& box);

    IconProvider m_provider;
    std::unordered_map<std::string, QIcon> m_cache;  // by the path's bytes
    // Many paths share one picture (every text file, say); they share one QIcon
    // and so one set of pixmaps.
    QHash<qint64, QIcon> m_iconsByImage;
};

// The placeholder's picture at `size` × `size` pixels; any thread.
QImage placeholderImage(int size);

// Selects an icon theme that exists on this machine, for QIcon and for
// themeIconProvider(): adds the standard icon folders (/usr/share/icons and the
// XDG data folders) to QIcon's search paths, keeps the desktop's theme when it
// is installed, otherwise picks Adwaita, otherwise any installed theme, with
// hicolor as the fallback. Call on the UI thread once a QGuiApplication exists;
// calling it again does nothing.
void installIconTheme();

// The provider over the installed icon theme: the icon named by the item's
// MIME type (by name, not by reading the file), then its generic icon, then
// the folder or plain-file icon; a drawn glyph when the theme has none of
// them. Installs the theme when that has not been done. UI thread only; the
// returned provider is safe on any thread.
IconProvider themeIconProvider();

// The icon files of `name` in the installed theme (including the themes it
// inherits and hicolor), one per size, smallest first; empty when the theme
// has no such icon. Any thread, after installIconTheme().
QStringList iconThemeFiles(const QString& name);

}  // namespace corvane
