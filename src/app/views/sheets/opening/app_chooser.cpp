/*
 * Lets the user pick the application that opens the files. The constructor fills the list with the
 * apps registered for the files' type, then every other installed app, and each row carries its
 * app id. The filter field hides rows whose name lacks the typed text. choose() emits chosen()
 * with the id of the current visible row and the state of the "always" box. Open is enabled only
 * while a visible row is current.
 */
#include "app/views/sheets/opening/app_chooser.h"

#include <set>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/models/settings/error_messages.h"
#include "app/views/commands/open_with_menu.h"

namespace corvane {

AppChooser::AppChooser(const AppChoice& choice, QWidget* parent)
    : Sheet(parent), m_choice(choice), m_title(makeHeadline(this)), m_message(new QLabel(this)),
      m_filter(new QLineEdit(this)), m_list(new QListWidget(this)), m_none(new QLabel(this)),
      m_always(new QCheckBox(this)), m_cancel(new QPushButton(this)), m_open(new QPushButton(this))
{
    // Those registered for the type come first: they are the likely answer.
    m_apps = AppRegistry::appsFor(choice.type);
    // A set of ids removes duplicates: when all apps are appended, any already listed for the type
    // is skipped, so it keeps its first, registered position.
    std::set<QString> listed;
    for (const DesktopApp& app : m_apps)
        listed.insert(app.id);
    for (DesktopApp& app : AppRegistry::allApps())
        if (listed.insert(app.id).second)
            m_apps.push_back(std::move(app));
    for (const DesktopApp& app : m_apps) {
        auto* row = new QListWidgetItem(appIcon(app), app.name, m_list);
        // choose() reads the id back from this role rather than by row index.
        row->setData(Qt::UserRole, app.id);
    }
    m_list->setIconSize(QSize(24, 24));
    // Row 0 is the first registered app when there is one; in an empty list nothing becomes
    // current and Open starts disabled.
    m_list->setCurrentRow(0);
    m_message->setWordWrap(true);
    m_none->setVisible(false);
    m_filter->setClearButtonEnabled(true);
    connect(m_filter, &QLineEdit::textChanged, this, &AppChooser::applyFilter);
    connect(m_filter, &QLineEdit::returnPressed, this, &AppChooser::choose);
    connect(m_list, &QListWidget::itemActivated, this, &AppChooser::choose);
    connect(m_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) { m_open->setEnabled(current != nullptr && !current->isHidden()); });
    connect(m_open, &QPushButton::clicked, this, &AppChooser::choose);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_open->setDefault(true);
    m_open->setEnabled(m_list->currentItem() != nullptr);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_open);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addWidget(m_filter);
    layout->addWidget(m_list);
    layout->addWidget(m_none);
    layout->addWidget(m_always);
    layout->addLayout(buttons);
    resize(420, 480);
    relabel();
    m_filter->setFocus();
}

void AppChooser::applyFilter()
{
    // Trimmed so that surrounding spaces hide nothing extra; an empty filter shows every row.
    const QString wanted = m_filter->text().trimmed();
    QListWidgetItem* first = nullptr;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        const bool shown = wanted.isEmpty() || item->text().contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && first == nullptr)
            first = item;
    }
    // A current row that is still shown is kept; only a hidden or missing one is replaced by the
    // first shown row, or by none when nothing matches.
    if (m_list->currentItem() == nullptr || m_list->currentItem()->isHidden())
        m_list->setCurrentItem(first);
    m_none->setVisible(first == nullptr);
    // Example: typing "xyz" with no match hides all rows, shows the none label and disables Open.
    m_open->setEnabled(first != nullptr);
}

void AppChooser::choose()
{
    QListWidgetItem* current = m_list->currentItem();
    // Return in the filter with no visible selection does nothing.
    if (current == nullptr || current->isHidden())
        return;
    emit chosen(current->data(Qt::UserRole).toString(), m_always->isChecked());
}

void AppChooser::relabel()
{
    const Localization loc = currentLocalization();
    setWindowTitle(loc.text(L10nKey::appChooserTitle));
    setAccessibleName(loc.text(L10nKey::appChooserTitle));
    m_title->setText(loc.text(L10nKey::appChooserTitle));
    // choice.items must not be empty, since front() is read here; only the first item is named.
    m_message->setText(loc.format(L10nKey::appChooserMessageFormat, itemNameForMessage(m_choice.items.front().url())));
    m_message->setAccessibleName(m_message->text());
    m_filter->setPlaceholderText(loc.text(L10nKey::appChooserFilter));
    m_filter->setAccessibleName(loc.text(L10nKey::appChooserFilter));
    m_list->setAccessibleName(loc.text(L10nKey::appChooserTitle));
    m_none->setText(loc.text(L10nKey::appChooserNone));
    m_none->setAccessibleName(m_none->text());
    m_always->setText(loc.text(L10nKey::appChooserAlways));
    m_always->setAccessibleName(m_always->text());
    m_cancel->setText(loc.text(L10nKey::cancel));
    m_cancel->setAccessibleName(m_cancel->text());
    m_open->setText(loc.text(L10nKey::openItem));
    m_open->setAccessibleName(m_open->text());
}

}  // namespace corvane
