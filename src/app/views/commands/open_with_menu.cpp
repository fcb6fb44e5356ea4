/*
 * Fills the Open With submenu from the application registry for the first item's type and supplies
 * each entry's icon. Every entry calls back into PaneActions through a guarded pointer with its
 * own copy of the items, so a trigger after the pane's actions are gone does nothing.
 */
#include "app/views/commands/open_with_menu.h"

#include <QIcon>
#include <QMenu>
#include <QPointer>

#include "app/models/actions/pane_actions.h"
#include "app/models/gio/app_registry.h"

namespace corvane {

QIcon appIcon(const DesktopApp& app)
{
    // An icon file wins, then the theme name; the generic executable icon stands in for a missing
    // name or theme icon.
    if (!app.iconFile.isEmpty())
        return QIcon(app.iconFile);
    return app.iconName.isEmpty() ? QIcon::fromTheme(QStringLiteral("application-x-executable"))
                                  : QIcon::fromTheme(app.iconName, QIcon::fromTheme(QStringLiteral("application-x-executable")));
}

void fillOpenWithMenu(QMenu* menu, const CommandContext& context)
{
    // With no items or no actions to call, the menu is left as it was.
    if (context.items.empty() || context.actions == nullptr)
        return;
    // Only the first item decides the type; every item is opened with an application chosen for
    // it.
    const QString type = AppRegistry::typeOf(context.items.front().url(), context.items.front().isDirectory);
    QPointer<PaneActions> actions(context.actions);
    const FileItemList items = context.items;
    for (const DesktopApp& app : AppRegistry::appsFor(type)) {
        QAction* entry = menu->addAction(
            appIcon(app), app.isDefault ? context.loc.format(L10nKey::openWithDefaultFormat, app.name) : app.name);
        QObject::connect(entry, &QAction::triggered, menu, [actions, items, id = app.id] {
            if (actions)
                actions->openWith(items, id);
        });
        // The separator sets the default application apart from the others.
        if (app.isDefault)
            menu->addSeparator();
    }
    // Skips a leading separator on an empty menu and a double one when the default application
    // came last.
    if (!menu->isEmpty() && !menu->actions().back()->isSeparator())
        menu->addSeparator();
    QAction* other = menu->addAction(context.loc.text(L10nKey::openWithOther));
    QObject::connect(other, &QAction::triggered, menu, [actions, items] {
        if (actions)
            actions->chooseApplication(items);
    });
}

}  // namespace corvane
