#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "core/listing/file_item.h"

namespace corvane {

// An application the desktop has registered (a desktop entry).
struct DesktopApp {
    QString id;        // the desktop file id, e.g. "org.example.Viewer.desktop"
    QString name;      // as the desktop shows it, in the user's language
    QString iconName;  // an icon-theme name; empty when the entry names a file or nothing
    QString iconFile;  // an icon file's path, when the entry names one
    bool isDefault = false;  // the default for the type it was listed for
    bool operator==(const DesktopApp&) const = default;
};

// The desktop's application registry (GIO's view of desktop entries and
// mimeapps.list), so that defaults, field codes, Terminal=true and TryExec
// behave as in the user's other applications. It reads only the desktop's
// own data files, never the user's items; UI thread or any one thread.
namespace AppRegistry {

// The type the registry files `name` under, from the name alone (nothing is
// read); "inode/directory" for folders.
QString typeOf(const Path& item, bool isDirectory);

std::optional<DesktopApp> defaultFor(const QString& type);
// The default first (marked isDefault), then the other applications
// registered for the type (recommended ones before the rest), each once.
std::vector<DesktopApp> appsFor(const QString& type);
// The installed application of that desktop file id.
std::optional<DesktopApp> app(const QString& appId);
// Every application meant to be shown in menus, by name.
std::vector<DesktopApp> allApps();

// Whether the application starts once for each item it is given (its entry
// takes one file or URI per start) rather than once for all of them.
bool startsOncePerItem(const QString& appId);

// Starts the application with the items: once with all of them where its
// entry takes several, else once per item (the registry decides). Returns
// the reason when it could not start. Any thread.
std::optional<QString> launch(const QString& appId, const std::vector<Path>& items);
// Makes the application the default for the type (the user's mimeapps.list).
std::optional<QString> setDefault(const QString& appId, const QString& type);

// Reads the registry on a thread of its own, so the first menu is quick.
void warmUp();

}  // namespace AppRegistry

}  // namespace corvane
