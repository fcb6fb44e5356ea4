/*
 * Resolves the sidebar's fixed places to local paths and builds the default sidebar entries from
 * them. standardPlace asks Qt's standard locations for each label, falling back to a named folder
 * under home, makeDefaults pairs each label with a symbol name and a fresh id, and defaults keeps
 * one such list for the rest of the run.
 */
#include "app/models/workspace/sidebar_item.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace corvane {

namespace {

Path localPath(const QString& path)
{
    // Qt's file-name encoding gives the bytes the file system uses, so non-ASCII names keep their
    // spelling.
    return Path(QFile::encodeName(path).toStdString());
}

// A standard folder from the user's settings; without one, the conventional
// English name under the home folder.
Path userFolder(QStandardPaths::StandardLocation location, const char* fallbackName)
{
    const QString path = QStandardPaths::writableLocation(location);
    // An empty location means none is configured; for example, an unset Documents gives the home
    // folder plus "Documents".
    return path.isEmpty() ? localPath(QDir::homePath()) / fallbackName : localPath(path);
}

}  // namespace

Path standardPlace(SidebarLabel label)
{
    switch (label) {
    case SidebarLabel::home:
        return localPath(QDir::homePath());
    case SidebarLabel::desktop:
        return userFolder(QStandardPaths::DesktopLocation, "Desktop");
    case SidebarLabel::documents:
        return userFolder(QStandardPaths::DocumentsLocation, "Documents");
    case SidebarLabel::downloads:
        return userFolder(QStandardPaths::DownloadLocation, "Downloads");
    case SidebarLabel::applications:
        return Path("/usr/share/applications");
    }
    // Reached only for a value outside the enum, which yields an empty path.
    return {};
}

std::vector<SidebarItem> SidebarItem::makeDefaults()
{
    const std::pair<SidebarLabel, const char*> places[] = {
        {SidebarLabel::home, "house"},
        {SidebarLabel::desktop, "menubar.dock.rectangle"},
        {SidebarLabel::documents, "doc"},
        {SidebarLabel::downloads, "arrow.down.circle"},
        {SidebarLabel::applications, "app"},
    };
    std::vector<SidebarItem> items;
    for (const auto& [label, image] : places)
        items.push_back({QUuid::createUuid(), label, standardPlace(label), QString::fromLatin1(image)});
    return items;
}

const std::vector<SidebarItem>& SidebarItem::defaults()
{
    // Built on the first call only; later calls share the same list and the same ids.
    static const std::vector<SidebarItem> items = makeDefaults();
    return items;
}

}  // namespace corvane
