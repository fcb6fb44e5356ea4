#pragma once

#include "app/views/sheets/sheet.h"

class QLabel;
class QPushButton;

namespace corvane {

// Asks before moving `count` items to the trash. Move to Trash emits
// confirmed(); Cancel and Escape reject.
class TrashConfirmation : public Sheet {
    Q_OBJECT
public:
    TrashConfirmation(int count, const Localization& loc, QWidget* parent);
    void relabel(const Localization& loc) override;

    // "Move 1 item to Trash?" or "Move N items to Trash?"; empty for none.
    static QString title(int count, const Localization& loc);

    QPushButton* trashButton() const { return m_trash; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void confirmed();

private:
    int m_count;
    QLabel* m_title;
    QPushButton* m_trash;
    QPushButton* m_cancel;
};

}  // namespace corvane
