/*
 * Builds the error alert: a headline taken from the localization, the caller's message as
 * selectable plain text, and one OK button. relabel() refills the window title, the headline and
 * the OK text. It runs once at construction and again on each language change. The message itself
 * is never re-read.
 */
#include "app/views/sheets/common/error_alert.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

ErrorAlert::ErrorAlert(const QString& message, QWidget* parent)
    : Sheet(parent), m_title(makeHeadline(this)), m_message(new QLabel(message, this))
{
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setTextFormat(Qt::PlainText);  // file names may contain markup characters
    auto* buttons = new QDialogButtonBox(this);
    // OK takes the reject role, so OK, Escape and closing the window all end the dialog as
    // rejected; the alert has no accepted outcome.
    m_ok = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    relabel();
    m_ok->setFocus();
}

void ErrorAlert::relabel()
{
    const Localization loc = currentLocalization();
    setWindowTitle(loc.text(L10nKey::errorTitle));
    setAccessibleName(loc.text(L10nKey::errorTitle));
    m_title->setText(loc.text(L10nKey::errorTitle));
    m_ok->setText(loc.text(L10nKey::ok));
    m_ok->setAccessibleName(loc.text(L10nKey::ok));
    m_message->setAccessibleName(m_message->text());
}

}  // namespace corvane
