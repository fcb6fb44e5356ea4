/*
 * A confirmation dialog for trashing `count` items, built on a QDialogButtonBox. Cancel rejects.
 * Move to Trash only emits confirmed() and does not close the dialog itself. relabel() fills all
 * text from the Localization passed in.
 */
#include "app/views/sheets/trash_confirmation.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

TrashConfirmation::TrashConfirmation(int count, const Localization& loc, QWidget* parent)
    : Sheet(parent), m_count(count), m_title(makeHeadline(this))
{
    auto* buttons = new QDialogButtonBox(this);
    // Created with empty text; relabel() fills both buttons.
    m_cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    m_trash = buttons->addButton(QString(), QDialogButtonBox::DestructiveRole);
    // A destructive answer is never the default: Return must not trash.
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_trash, &QPushButton::clicked, this, &TrashConfirmation::confirmed);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(buttons);
    relabel(loc);
    m_cancel->setFocus();
}

QString TrashConfirmation::title(int count, const Localization& loc)
{
    // A zero or negative count gives an empty title.
    if (count <= 0)
        return {};
    // A count of 1 uses the singular text; 3 goes through the format with 3.
    return count == 1 ? loc.text(L10nKey::trashConfirmOne) : loc.format(L10nKey::trashConfirmFormat, count);
}

void TrashConfirmation::relabel(const Localization& loc)
{
    const QString text = title(m_count, loc);
    setWindowTitle(text);
    setAccessibleName(text);
    m_title->setText(text);
    m_trash->setText(loc.text(L10nKey::moveToTrash));
    m_trash->setAccessibleName(loc.text(L10nKey::moveToTrash));
    m_cancel->setText(loc.text(L10nKey::cancel));
    m_cancel->setAccessibleName(loc.text(L10nKey::cancel));
}

}  // namespace corvane
