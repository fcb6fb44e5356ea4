#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QObject>
#include <QPointer>

#include "app/views/commands/command_table.h"

class QAction;
class QMenu;
class QWidget;

namespace corvane {

// The commands of one scope as QActions, one per command, made from the
// command table: text, icon, shortcuts and shortcut context, and the enabled
// and checked states the table's predicates give for the context of the
// moment. The menu bar, the context menus, buttons and keys all trigger these
// actions, so a key and a menu entry run the same code.
//
// Window commands are window shortcuts. Item commands are shortcuts of the
// widgets they are attached to and their children: each pane has its own set,
// on its own item views, so a key acts in the pane whose view has the focus,
// and text fields elsewhere keep their editing keys. View commands are
// shortcuts of one page's item widgets in the same way, one set per page.
// UI thread only.
class CommandActions : public QObject {
    Q_OBJECT
public:
    using ContextSource = std::function<CommandContext()>;

    CommandActions(ShortcutScope scope, ContextSource context, QObject* parent = nullptr);

    // Null for a command of the other scope.
    QAction* action(CommandId id) const;
    // Puts every action on `widget`, where their shortcuts then work. Their
    // states are read again whenever one of their keys reaches the widget,
    // so a key never meets a stale enabled state.
    void attachTo(QWidget* widget);
    // Reads texts, enabled and checked states again.
    void refresh();
    // Runs the command as its action does, with the states read first (for
    // buttons that show their own symbols).
    void trigger(CommandId id);
    // The context menu for `context` (the items and folder it was opened on).
    // Its entries are its own, each showing one of these actions' text and
    // states and triggering it; while the menu exists the actions act on that
    // context.
    // The caller owns the menu (parented to `parent`).
    QMenu* buildContextMenu(const CommandContext& context, QWidget* parent);
    // What the actions act on now.
    CommandContext context() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run(CommandId id);
    void relabelOpenWith(const CommandContext& context);
    bool isOwnKey(const QKeyCombination& key) const;

    ContextSource m_source;
    std::map<CommandId, QAction*> m_actions;
    std::optional<CommandContext> m_menuContext;
    QPointer<QMenu> m_menu;
    // The open menu's "Open With" submenu, made in the language it shows.
    QPointer<QMenu> m_openWith;
    Localization m_openWithLanguage = Localization::english();
};

// Opens `actions`' context menu for `context` at `globalPos`; the menu deletes
// itself when it closes.
void popUpContextMenu(CommandActions& actions, const CommandContext& context, QWidget* parent,
                      const QPoint& globalPos);

}  // namespace corvane
