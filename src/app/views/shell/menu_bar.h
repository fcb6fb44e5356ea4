#pragma once

#include <functional>
#include <map>

#include <QObject>

#include "app/views/commands/command_table.h"

class QAction;
class QMenu;
class QMenuBar;

namespace corvane {

// Fills a menu bar from the command table: File, Edit, View, Go and Help.
// Window commands carry their shortcuts; item commands show theirs as a hint
// only, because the item views handle those keys (and text fields need
// them). Texts, enabled states and check marks follow the context of the
// moment: `refresh` re-reads them, and every menu refreshes as it opens.
class MenuBar : public QObject {
    Q_OBJECT
public:
    using ContextSource = std::function<CommandContext()>;

    MenuBar(QMenuBar* bar, ContextSource context, QObject* parent = nullptr);

    void refresh();
    QAction* action(CommandId id) const;
    QMenu* menu(L10nKey title) const;

private:
    void build();
    void run(CommandId id);

    QMenuBar* m_bar;
    ContextSource m_context;
    std::map<CommandId, QAction*> m_actions;
    std::map<L10nKey, QMenu*> m_menus;
};

}  // namespace corvane
