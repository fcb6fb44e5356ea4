#include "app/views/commands/context_menu.h"

#include <QMenu>

namespace corvane {

QMenu* buildContextMenu(const CommandContext& context, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (const std::optional<CommandId>& entry : CommandTable::contextMenuEntries(context)) {
        if (!entry) {
            menu->addSeparator();
            continue;
        }
        const Command& command = CommandTable::command(*entry);
        QAction* action = menu->addAction(CommandTable::iconFor(command), CommandTable::textFor(command, context));
        // Shown as a hint only: the keys themselves belong to the views.
        if (!command.shortcuts.isEmpty())
            action->setShortcut(command.shortcuts.front());
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setData(static_cast<int>(*entry));
        QObject::connect(action, &QAction::triggered, menu,
                         [run = command.run, context] { run(context); });
    }
    return menu;
}

void popUpContextMenu(const CommandContext& context, QWidget* parent, const QPoint& globalPos)
{
    QMenu* menu = buildContextMenu(context, parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

}  // namespace corvane
