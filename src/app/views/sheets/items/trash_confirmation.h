#pragma once

#include <QStringList>

#include "app/views/sheets/common/sheet.h"

class QLabel;
class QPushButton;

namespace corvane {

// Asks before moving the named items to the trash, so the user sees what is
// about to go. Move to Trash emits confirmed(); Cancel and Escape reject.
class TrashConfirmation : public Sheet {
    Q_OBJECT
public:
    // What confirming does: where there is no trash (a server), the items
    // are deleted for good, and the sheet says so.
    enum class Action { trash, deletePermanently };

    // `names` are the items' names as shown (displayName), in order.
    TrashConfirmation(QStringList names, QWidget* parent, Action action = Action::trash);

    // "Move “a.txt” to Trash?" for one item, "Move N items to Trash?" for
    // several (or the same asking to delete permanently); empty for none.
    static QString title(const QStringList& names, const Localization& loc, Action action = Action::trash);
    // For several items, the first names and how many more ("“a”, “b”, “c”
    // and 2 more"); empty for one or none.
    static QString namesLine(const QStringList& names, const Localization& loc);

    QLabel* namesLabel() const { return m_names; }
    QPushButton* trashButton() const { return m_trash; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void confirmed();

protected:
    void relabel() override;

private:
    QStringList m_itemNames;
    Action m_action;
    QLabel* m_title;
    QLabel* m_names;
    QPushButton* m_trash;
    QPushButton* m_cancel;
};

}  // namespace corvane
