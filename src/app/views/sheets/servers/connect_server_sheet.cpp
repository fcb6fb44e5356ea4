/*
 * Builds the Connect to Server dialog: an address field, a hint, and a list of recent addresses
 * that is hidden when empty and copies the picked entry into the field. Connect stays disabled
 * until the trimmed field holds text, and activating a recent entry accepts at once. All visible
 * text is set in relabel(), which runs once every widget exists.
 */
#include "app/views/sheets/servers/connect_server_sheet.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

ConnectServerSheet::ConnectServerSheet(const QStringList& recent, QWidget* parent)
    : Sheet(parent),
      m_title(makeHeadline(this)),
      m_fieldLabel(new QLabel(this)),
      m_hint(new QLabel(this)),
      m_field(new QLineEdit(this)),
      m_recentLabel(new QLabel(this)),
      m_recent(new QListWidget(this))
{
    m_fieldLabel->setBuddy(m_field);
    m_hint->setWordWrap(true);
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    m_field->setPlaceholderText(QStringLiteral("sftp://user@host/folder"));
    m_field->setMinimumWidth(360);
    m_recent->addItems(recent);
    // With no recent servers, the list and its label are both hidden, leaving only the field.
    m_recent->setVisible(!recent.isEmpty());
    m_recentLabel->setVisible(!recent.isEmpty());
    m_recent->setMaximumHeight(120);
    auto* buttons = new QDialogButtonBox(this);
    // The buttons start with empty text, and relabel() supplies their words.
    m_connect = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    m_connect->setDefault(true);
    // textChanged below enables Connect only for non-blank text; a field holding "  " trims to ""
    // and keeps it disabled.
    m_connect->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_connect->setEnabled(!text.trimmed().isEmpty()); });
    // Picking a recent entry copies it into the field, which fires textChanged and enables
    // Connect.
    connect(m_recent, &QListWidget::currentTextChanged, m_field, &QLineEdit::setText);
    // Activation (double-click or Enter) accepts straight away; the activated item is already
    // current, so the field holds its text.
    connect(m_recent, &QListWidget::itemActivated, this, [this] { accept(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_fieldLabel);
    layout->addWidget(m_field);
    layout->addWidget(m_hint);
    layout->addWidget(m_recentLabel);
    layout->addWidget(m_recent);
    layout->addWidget(buttons);
    // relabel() writes the texts of m_connect and m_cancel, so it must run after both buttons
    // exist.
    relabel();
    m_field->setFocus();
}

QString ConnectServerSheet::address() const { return m_field->text().trimmed(); }

void ConnectServerSheet::relabel()
{
    // A single localization snapshot supplies every label, so the texts stay consistent with each
    // other.
    const Localization tr = currentLocalization();
    setWindowTitle(tr.text(L10nKey::connectServerTitle));
    setAccessibleName(tr.text(L10nKey::connectServerTitle));
    m_title->setText(tr.text(L10nKey::connectServerTitle));
    m_fieldLabel->setText(tr.text(L10nKey::serverAddressLabel));
    m_field->setAccessibleName(tr.text(L10nKey::serverAddressLabel));
    m_hint->setText(tr.text(L10nKey::serverAddressHint));
    m_recentLabel->setText(tr.text(L10nKey::recentServers));
    m_recent->setAccessibleName(tr.text(L10nKey::recentServers));
    m_connect->setText(tr.text(L10nKey::connect));
    m_connect->setAccessibleName(tr.text(L10nKey::connect));
    m_cancel->setText(tr.text(L10nKey::cancel));
    m_cancel->setAccessibleName(tr.text(L10nKey::cancel));
}

}  // namespace corvane
