/*
 * Asks before one application is started once per file for many files. The headline and the detail
 * both format the file count and the app name. Open All emits confirmed(). Cancel is the default
 * button and holds the initial focus, and it rejects the sheet.
 */
#include "app/views/sheets/opening/launch_confirmation.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

LaunchConfirmation::LaunchConfirmation(qsizetype files, QString appName, QWidget* parent)
    : Sheet(parent), m_files(files), m_appName(std::move(appName)), m_title(makeHeadline(this)),
      m_detail(new QLabel(this))
{
    m_detail->setWordWrap(true);
    m_detail->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    // The role only places the button; its click is wired here to confirmed() alone, not to
    // accept().
    m_open = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    // Return must not start hundreds of processes by accident.
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_open, &QPushButton::clicked, this, &LaunchConfirmation::confirmed);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    layout->addWidget(buttons);
    relabel();
    m_cancel->setFocus();
}

void LaunchConfirmation::relabel()
{
    const Localization loc = currentLocalization();
    // The count is cast to qlonglong so that format() receives it as a 64-bit integer argument.
    const auto files = static_cast<qlonglong>(m_files);
    const QString title = loc.format(L10nKey::openManyTitleFormat, files, m_appName);
    setWindowTitle(title);
    setAccessibleName(title);
    m_title->setText(title);
    m_detail->setText(loc.format(L10nKey::openManyDetailFormat, files, m_appName));
    m_detail->setAccessibleName(m_detail->text());
    m_open->setText(loc.text(L10nKey::openAll));
    m_open->setAccessibleName(loc.text(L10nKey::openAll));
    m_cancel->setText(loc.text(L10nKey::cancel));
    m_cancel->setAccessibleName(loc.text(L10nKey::cancel));
}

}  // namespace corvane
