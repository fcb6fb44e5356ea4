#include "app/views/commands/command_actions.h"
#include "app/views/commands/open_with_menu.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

namespace corvane {

namespace {

// A screen reader's view of a menu entry is kept per action and tied to the
// menu the action was first shown in: a shared action would go on speaking
// for a menu long closed, with no name and greyed out. So each menu holds
// entries of its own, gone with it, that show the shared action's state and
// trigger it.
QAction* entryFor(QAction* shared, QMenu* menu)
{
    auto* entry = new QAction(menu);
    const auto follow = [entry, shared] {
        entry->setText(shared->text());
        entry->setIcon(shared->icon());
        // Shown beside the entry only: an action that lives in a menu alone
        // never matches a key, which the shared action handles.
        entry->setShortcuts(shared->shortcuts());
        entry->setShortcutContext(Qt::WidgetShortcut);
        entry->setCheckable(shared->isCheckable());
        entry->setChecked(shared->isChecked());
        entry->setEnabled(shared->isEnabled());
        entry->setData(shared->data());
    };
    follow();
    QObject::connect(shared, &QAction::changed, entry, follow);
    QObject::connect(entry, &QAction::triggered, shared, [shared] { shared->trigger(); });
    return entry;
}

}  // namespace

CommandActions::CommandActions(ShortcutScope scope, ContextSource context, QObject* parent)
    : QObject(parent), m_source(std::move(context))
{
    const Qt::ShortcutContext shortcutContext =
        scope == ShortcutScope::window ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut;
    for (const Command& command : CommandTable::all()) {
        if (command.scope != scope)
            continue;
        auto* action = new QAction(CommandTable::iconFor(command), QString(), this);
        action->setShortcuts(command.shortcuts);
        action->setShortcutContext(shortcutContext);
        action->setAutoRepeat(command.autoRepeat);
        action->setCheckable(static_cast<bool>(command.checked));
        action->setData(static_cast<int>(command.id));
        connect(action, &QAction::triggered, this, [this, id = command.id] { run(id); });
        m_actions[command.id] = action;
    }
    refresh();
}

QAction* CommandActions::action(CommandId id) const
{
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

void CommandActions::attachTo(QWidget* widget)
{
    for (const auto& [id, action] : m_actions)
        widget->addAction(action);
    widget->installEventFilter(this);
}

CommandContext CommandActions::context() const
{
    if (!m_menuContext)
        return m_source();
    CommandContext context = *m_menuContext;
    // The menu may stay open across a change of language.
    context.loc = m_source().loc;
    return context;
}

void CommandActions::refresh()
{
    const CommandContext context = this->context();
    for (const auto& [id, action] : m_actions) {
        const Command& command = CommandTable::command(id);
        action->setText(CommandTable::textFor(command, context));
        action->setEnabled(CommandTable::isEnabled(command, context));
        if (command.checked)
            action->setChecked(CommandTable::isPresent(id, context) && command.checked(context));
    }
    if (m_openWith && !(context.loc == m_openWithLanguage))
        relabelOpenWith(context);
}

void CommandActions::relabelOpenWith(const CommandContext& context)
{
    m_openWith->clear();
    m_openWith->setTitle(CommandTable::textFor(CommandTable::command(CommandId::openWith), context));
    fillOpenWithMenu(m_openWith, context);
    m_openWithLanguage = context.loc;
}

void CommandActions::trigger(CommandId id)
{
    refresh();
    if (QAction* action = this->action(id))
        action->trigger();
}

void CommandActions::run(CommandId id)
{
    const CommandContext context = this->context();
    const Command& command = CommandTable::command(id);
    // The state may have moved on since the states were last read.
    if (CommandTable::isEnabled(command, context))
        command.run(context);
    refresh();
}

QMenu* CommandActions::buildContextMenu(const CommandContext& context, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    m_menuContext = context;
    m_menu = menu;
    refresh();
    for (const std::optional<CommandId>& entry : CommandTable::contextMenuEntries(context)) {
        if (!entry) {
            menu->addSeparator();
        } else if (*entry == CommandId::openWith) {
            // The applications depend on the items: a submenu made for this menu.
            m_openWith = menu->addMenu(CommandTable::iconFor(CommandTable::command(*entry)), QString());
            relabelOpenWith(this->context());
        } else if (QAction* action = this->action(*entry))
            menu->addAction(entryFor(action, menu));
    }
    // A chosen entry is triggered after the menu hides, so the menu's context
    // lasts until the menu itself is gone.
    connect(menu, &QObject::destroyed, this, [this, menu] {
        if (m_menu != nullptr && m_menu != menu)
            return;
        m_menuContext.reset();
        refresh();
    });
    return menu;
}

bool CommandActions::isOwnKey(const QKeyCombination& key) const
{
    const QKeySequence pressed(key);
    for (const auto& [id, action] : m_actions)
        for (const QKeySequence& shortcut : action->shortcuts())
            if (shortcut.matches(pressed) == QKeySequence::ExactMatch)
                return true;
    return false;
}

bool CommandActions::eventFilter(QObject* watched, QEvent* event)
{
    // Qt asks the focus widget before it looks the key up among shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        // Keypad keys may be bound as such ("+" on the keypad) or as the
        // plain key.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isOwnKey(QKeyCombination(key->modifiers(), Qt::Key(key->key())))
            || isOwnKey(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()))))
            refresh();
    }
    return QObject::eventFilter(watched, event);
}

void popUpContextMenu(CommandActions& actions, const CommandContext& context, QWidget* parent,
                      const QPoint& globalPos)
{
    QMenu* menu = actions.buildContextMenu(context, parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

}  // namespace corvane
