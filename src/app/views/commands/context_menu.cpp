/*
 * Builds context menus from the command table. contextMenuEntries supplies the ordered commands
 * with tidied separators, and each command becomes an action that stores its CommandId as data and
 * runs the command with a copy of the context. The menu keeps its own copy of the context too, so
 * a language change while it is open can look each action's command up again and relabel it.
 * popUpContextMenu wraps the builder for menus that delete themselves on close.
 */
#include "app/views/commands/context_menu.h"

#include <QEvent>
#include <QMenu>

#include "app/models/settings/localization_provider.h"

namespace corvane {

namespace {

// Relabels its entries when the language changes while it is open.
class ContextMenu : public QMenu {
public:
    ContextMenu(CommandContext context, QWidget* parent) : QMenu(parent), m_context(std::move(context)) {}

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange)
            relabel();
        QMenu::changeEvent(event);
    }

private:
    void relabel()
    {
        // Only the localization is refreshed; the items, pane and target stay as they were when
        // the menu was built.
        m_context.loc = currentLocalization();
        for (QAction* action : actions()) {
            // Separators carry no data and are skipped; command entries hold their CommandId as an
            // int.
            if (action->data().isValid())
                action->setText(CommandTable::textFor(CommandTable::command(CommandId(action->data().toInt())),
                                                      m_context));
        }
    }

    CommandContext m_context;
};

}  // namespace

QMenu* buildContextMenu(const CommandContext& context, QWidget* parent)
{
    auto* menu = new ContextMenu(context, parent);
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
        // With WidgetShortcut the key fires only while the menu itself has focus, so it never
        // competes with the views' own shortcuts.
        action->setShortcutContext(Qt::WidgetShortcut);
        // Kept so relabel can find the command again.
        action->setData(static_cast<int>(*entry));
        // The run function and the context are captured by value, so the entry outlives both the
        // caller's context and this call.
        QObject::connect(action, &QAction::triggered, menu,
                         [run = command.run, context] { run(context); });
    }
    return menu;
}

void popUpContextMenu(const CommandContext& context, QWidget* parent, const QPoint& globalPos)
{
    QMenu* menu = buildContextMenu(context, parent);
    // popup returns at once, so the menu frees itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

}  // namespace corvane
