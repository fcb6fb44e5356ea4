/*
 * Builds a window-modal confirmation dialog with a bold headline, a message, an optional detail
 * line and a button box. The destructive button accepts and Cancel rejects. The constructor lays
 * out the widgets and then calls relabel() once, and the base calls relabel() again on each
 * language change. The title and confirm text stay as the caller passed them; only Cancel's text
 * is re-read from the current localization.
 */
#include "app/views/sheets/common/confirmation_sheet.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

ConfirmationSheet::ConfirmationSheet(QString title, QString message, QString detail, QString confirmText,
                                     QWidget* parent)
    : Sheet(parent), m_titleText(std::move(title)), m_title(makeHeadline(this)),
      m_message(new QLabel(std::move(message), this)), m_detail(new QLabel(std::move(detail), this))
{
    for (QLabel* label : {m_message, m_detail}) {
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);  // names may contain markup characters
    }
    // An empty detail string hides its label, so no blank line appears between the message and the
    // buttons.
    m_detail->setVisible(!m_detail->text().isEmpty());
    auto* buttons = new QDialogButtonBox(this);
    // Cancel is created with empty text because relabel() fills it from the localization, which
    // lets it follow language changes.
    m_cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    m_confirm = buttons->addButton(std::move(confirmText), QDialogButtonBox::DestructiveRole);
    // Cancel as default means Return rejects; with the focus also placed on Cancel at the end,
    // confirming needs a deliberate choice of the destructive button.
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addWidget(m_detail);
    layout->addWidget(buttons);
    // Must come after every button exists, because relabel() writes to both m_confirm and
    // m_cancel.
    relabel();
    m_cancel->setFocus();
}

void ConfirmationSheet::relabel()
{
    const Localization loc = currentLocalization();
    setWindowTitle(m_titleText);
    setAccessibleName(m_titleText);
    m_title->setText(m_titleText);
    // The accessible names copy the label texts, which are set once in the constructor and are not
    // changed here.
    m_message->setAccessibleName(m_message->text());
    m_detail->setAccessibleName(m_detail->text());
    m_confirm->setAccessibleName(m_confirm->text());
    m_cancel->setText(loc.text(L10nKey::cancel));
    m_cancel->setAccessibleName(loc.text(L10nKey::cancel));
}

}  // namespace corvane
