#include "app/models/gio/gio_support.h"

#include <gio/gdesktopappinfo.h>

#include <algorithm>
#include <set>

#include "app/models/gio/app_registry.h"
#include "app/models/settings/error_messages.h"
#include "app/models/support/async.h"
#include "core/paths/file_uri.h"

namespace corvane::AppRegistry {

namespace {

DesktopApp describe(GAppInfo* info)
{
    DesktopApp app;
    app.id = QString::fromUtf8(g_app_info_get_id(info));
    app.name = QString::fromUtf8(g_app_info_get_display_name(info));
    if (GIcon* icon = g_app_info_get_icon(info)) {
        if (G_IS_THEMED_ICON(icon)) {
            const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
            if (names != nullptr && names[0] != nullptr)
                app.iconName = QString::fromUtf8(names[0]);
        } else if (G_IS_FILE_ICON(icon)) {
            app.iconFile = gio::takeString(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
        }
    }
    return app;
}

// Takes a list GIO handed over ("transfer full"), describing each entry
// with an id not seen yet.
void takeList(GList* list, std::vector<DesktopApp>& out, std::set<QString>& seen, bool shownOnly)
{
    for (GList* node = list; node != nullptr; node = node->next) {
        auto* info = static_cast<GAppInfo*>(node->data);
        if (g_app_info_get_id(info) != nullptr && (!shownOnly || g_app_info_should_show(info))) {
            DesktopApp app = describe(info);
            if (seen.insert(app.id).second)
                out.push_back(std::move(app));
        }
    }
    g_list_free_full(list, g_object_unref);
}

gio::Ref<GAppInfo> find(const QString& appId)
{
    return gio::Ref<GAppInfo>::adopt(
        reinterpret_cast<GAppInfo*>(g_desktop_app_info_new(appId.toUtf8().constData())));
}

}  // namespace

QString typeOf(const Path& item, bool isDirectory)
{
    if (isDirectory)
        return QStringLiteral("inode/directory");
    gboolean uncertain = FALSE;
    const QString contentType =
        gio::takeString(g_content_type_guess(item.filename().c_str(), nullptr, 0, &uncertain));
    // On Linux a content type is a MIME type; keep the MIME spelling either way.
    const QString mime = gio::takeString(g_content_type_get_mime_type(contentType.toUtf8().constData()));
    return mime.isEmpty() ? contentType : mime;
}

std::optional<DesktopApp> defaultFor(const QString& type)
{
    const auto info = gio::Ref<GAppInfo>::adopt(g_app_info_get_default_for_type(type.toUtf8().constData(), FALSE));
    if (!info || g_app_info_get_id(info.get()) == nullptr)
        return std::nullopt;
    return describe(info.get());
}

std::vector<DesktopApp> appsFor(const QString& type)
{
    const QByteArray utf8 = type.toUtf8();
    std::vector<DesktopApp> apps;
    std::set<QString> seen;
    if (std::optional<DesktopApp> preferred = defaultFor(type)) {
        preferred->isDefault = true;
        seen.insert(preferred->id);
        apps.push_back(std::move(*preferred));
    }
    takeList(g_app_info_get_recommended_for_type(utf8.constData()), apps, seen, false);
    takeList(g_app_info_get_all_for_type(utf8.constData()), apps, seen, false);
    return apps;
}

std::optional<DesktopApp> app(const QString& appId)
{
    const gio::Ref<GAppInfo> info = find(appId);
    return info ? std::optional(describe(info.get())) : std::nullopt;
}

std::vector<DesktopApp> allApps()
{
    std::vector<DesktopApp> apps;
    std::set<QString> seen;
    takeList(g_app_info_get_all(), apps, seen, true);
    std::sort(apps.begin(), apps.end(), [](const DesktopApp& a, const DesktopApp& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return apps;
}

bool startsOncePerItem(const QString& appId)
{
    const gio::Ref<GAppInfo> info = find(appId);
    if (!info)
        return false;
    auto* desktop = G_DESKTOP_APP_INFO(info.get());
    // An application started over D-Bus gets every item in one call.
    if (g_desktop_app_info_get_boolean(desktop, "DBusActivatable"))
        return false;
    // %F and %U take every item; %f, %u or no field code take one per start.
    const QString exec = gio::takeString(g_desktop_app_info_get_string(desktop, "Exec"));
    return !exec.contains(QLatin1String("%F")) && !exec.contains(QLatin1String("%U"));
}

std::optional<QString> launch(const QString& appId, const std::vector<Path>& items)
{
    const gio::Ref<GAppInfo> info = find(appId);
    if (!info)
        return messageLocalization().format(L10nKey::reasonNoApplicationFormat, appId);
    // URIs carry each name's exact bytes; the registry turns them back into
    // paths for entries that take files (%f, %F).
    std::vector<QByteArray> uris;
    uris.reserve(items.size());
    for (const Path& item : items)
        uris.push_back(FileUri::encode(item));
    GList* list = nullptr;
    for (auto it = uris.rbegin(); it != uris.rend(); ++it)
        list = g_list_prepend(list, const_cast<char*>(it->constData()));
    gio::Error error;
    const bool started = g_app_info_launch_uris(info.get(), list, nullptr, error.out());
    g_list_free(list);
    if (!started)
        return error ? gio::reason(error, messageLocalization()) : messageLocalization().text(L10nKey::reasonDidNotStart);
    return std::nullopt;
}

std::optional<QString> setDefault(const QString& appId, const QString& type)
{
    const gio::Ref<GAppInfo> info = find(appId);
    if (!info)
        return messageLocalization().format(L10nKey::reasonNoApplicationFormat, appId);
    gio::Error error;
    if (!g_app_info_set_as_default_for_type(info.get(), type.toUtf8().constData(), error.out()))
        return gio::reason(error, messageLocalization());
    return std::nullopt;
}

void warmUp()
{
    startInBackground([] { g_list_free_full(g_app_info_get_all(), g_object_unref); });
}

}  // namespace corvane::AppRegistry
