#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QObject>

#include "app/views/commands/command_table.h"

class QAction;
class QMenu;
class QMenuBar;

namespace corvane {

class CommandActions;

// Fills a menu bar with the command actions: File, Edit, View, Go and Help.
// Window commands are the window's own actions; the pane's commands are the
// active pane's actions, put in place whenever the active pane changes, so a
// menu entry and its key run the same action. Texts, enabled states and check
// marks follow the context of the moment: `refresh` re-reads them, and every
// menu refreshes as it opens.
class MenuBar : public QObject {
    Q_OBJECT
public:
    using PaneActionsSource = std::function<CommandActions*()>;

    MenuBar(QMenuBar* bar, CommandActions* window, PaneActionsSource activePane, QObject* parent = nullptr);

    void refresh();
    // The action the menu shows now for `id`.
    QAction* action(CommandId id) const;
    QMenu* menu(L10nKey title) const;

private:
    struct Slot {
        CommandId id;
        QMenu* menu;
        QAction* shown;
    };
    void build();
    QAction* wanted(CommandId id) const;

    QMenuBar* m_bar;
    CommandActions* m_window;
    PaneActionsSource m_activePane;
    std::vector<Slot> m_slots;
    std::map<L10nKey, QMenu*> m_menus;
};

}  // namespace corvane
