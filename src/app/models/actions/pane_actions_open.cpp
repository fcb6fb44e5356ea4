// Opening files with the desktop's applications.
#include "app/models/actions/pane_actions.h"
#include "app/models/gio/app_registry.h"
#include "app/models/settings/error_messages.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/support/async.h"

namespace corvane {

namespace {

// The type comes from the front item only, so a mixed selection is opened or offered by its first
// item's type. front() needs a non-empty list, which each caller checks first.
QString typeOfFirst(const FileItemList& items)
{
    return AppRegistry::typeOf(items.front().url(), items.front().isDirectory);
}

}  // namespace

void PaneActions::openFiles(const FileItemList& items)
{
    if (items.empty())
        return;
    // When the registry has no default for that type, nothing opens yet; the user is asked to pick
    // an application instead.
    if (const std::optional<DesktopApp> app = AppRegistry::defaultFor(typeOfFirst(items)))
        openWith(items, app->id);
    else
        chooseApplication(items);
}

void PaneActions::openWith(const FileItemList& items, const QString& appId)
{
    if (items.empty())
        return;
    // Thousands of selected files would otherwise start thousands of copies.
    if (items.size() > maxStartsWithoutAsking && AppRegistry::startsOncePerItem(appId)) {
        const std::optional<DesktopApp> app = AppRegistry::app(appId);
        // Nothing starts until confirmPendingLaunch is called. The display name falls back to the
        // raw id when the registry no longer knows the application.
        setPendingLaunch(PendingLaunch{QUuid::createUuid(), items, appId, app ? app->name : appId});
        return;
    }
    launch(items, appId);
}

void PaneActions::confirmPendingLaunch()
{
    if (!m_pendingLaunch)
        return;
    // The copy is needed because clearing the pending launch destroys the value it was read from.
    // Launching directly skips the size check, so the user is not asked twice.
    const PendingLaunch pending = *m_pendingLaunch;
    setPendingLaunch(std::nullopt);
    launch(pending.items, pending.appId);
}

void PaneActions::launch(const FileItemList& items, const QString& appId)
{
    // Only the first item names the file in the error message. It is read here, on the UI thread,
    // before the list is turned into URLs for the background start.
    const Path first = items.front().url();
    runInBackground(
        this, [appId, urls = urlsOf(items)] { return AppRegistry::launch(appId, urls); },
        [this, appId, first](const std::optional<QString>& failure) {
            // A successful start reports nothing. A failure message is shown together with the
            // application's name, falling back to its id.
            if (!failure)
                return;
            const std::optional<DesktopApp> app = AppRegistry::app(appId);
            const QString name = app ? app->name : appId;
            setErrorMessage(
                currentLocalization().format(L10nKey::errorOpenWithFormat, itemNameForMessage(first), name, *failure));
        });
}

void PaneActions::chooseApplication(const FileItemList& items)
{
    if (!items.empty())
        setAppChoice(AppChoice{QUuid::createUuid(), items, typeOfFirst(items)});
}

void PaneActions::applyAppChoice(const QString& appId, bool always)
{
    if (!m_appChoice)
        return;
    // The choice is copied and cleared first, so a second call with no dialog open does nothing.
    const AppChoice choice = *m_appChoice;
    setAppChoice(std::nullopt);
    if (always) {
        // When saving the default fails, the files are not opened at all and only the error is
        // shown.
        if (const std::optional<QString> failure = AppRegistry::setDefault(appId, choice.type)) {
            setErrorMessage(currentLocalization().format(L10nKey::errorSetDefaultAppFormat, choice.type, *failure));
            return;
        }
    }
    // This goes through openWith, so a large selection still asks for confirmation.
    openWith(choice.items, appId);
}

}  // namespace corvane
