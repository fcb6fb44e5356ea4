/*
 * Builds the confirmation shown before items are trashed or deleted for good. It has a headline
 * from title(), a line of up to three quoted names from namesLine() when there are two or more
 * items, and Cancel and confirm buttons. Both text builders are static, so they work without a
 * sheet. relabel recomputes both from the stored names whenever the language changes.
 */
#include "app/views/sheets/items/trash_confirmation.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/models/settings/counted_text.h"

namespace corvane {

namespace {

// Enough to recognise a selection without the dialog growing with it.
constexpr qsizetype shownNames = 3;

}  // namespace

TrashConfirmation::TrashConfirmation(QStringList names, QWidget* parent, Action action)
    : Sheet(parent), m_itemNames(std::move(names)), m_action(action), m_title(makeHeadline(this)), m_names(new QLabel(this))
{
    m_names->setWordWrap(true);
    m_names->setTextFormat(Qt::PlainText);
    // A single name already appears in the title, so the names line is hidden for one item.
    m_names->setVisible(m_itemNames.size() > 1);
    auto* buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    // The button box's role signals are not relied on; each button is wired to its own slot below.
    m_trash = buttons->addButton(QString(), QDialogButtonBox::DestructiveRole);
    // A destructive answer is never the default: Return must not trash.
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_trash, &QPushButton::clicked, this, &TrashConfirmation::confirmed);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_names);
    layout->addWidget(buttons);
    relabel();
    m_cancel->setFocus();
}

QString TrashConfirmation::title(const QStringList& names, const Localization& loc, Action action)
{
    // No names gives an empty title rather than a count of zero.
    if (names.isEmpty())
        return {};
    if (action == Action::deletePermanently)
        return names.size() == 1 ? loc.format(L10nKey::deletePermanentlyFormat, names.front())
                                 : formatCount(loc, L10nKey::deletePermanentlyManyFormat, names.size());
    if (names.size() == 1)
        return loc.format(L10nKey::trashConfirmNameFormat, names.front());
    return formatCount(loc, L10nKey::trashConfirmFormat, names.size());
}

QString TrashConfirmation::namesLine(const QStringList& names, const Localization& loc)
{
    if (names.size() < 2)
        return {};
    QStringList quoted;
    // Example: with five names, the first three are quoted and joined by the separator, then the
    // more-format adds 5 − 3 = 2.
    for (qsizetype i = 0; i < std::min(names.size(), shownNames); ++i)
        quoted << loc.format(L10nKey::quotedNameFormat, names[i]);
    const QString line = quoted.join(loc.text(L10nKey::nameListSeparator));
    // Exactly three names all fit, so no "and more" is added.
    if (names.size() <= shownNames)
        return line;
    return loc.format(L10nKey::namesAndMoreFormat, line, static_cast<qlonglong>(names.size() - shownNames));
}

void TrashConfirmation::relabel()
{
    const Localization loc = currentLocalization();
    const QString text = title(m_itemNames, loc, m_action);
    setWindowTitle(text);
    setAccessibleName(text);
    m_title->setText(text);
    m_names->setText(namesLine(m_itemNames, loc));
    m_names->setAccessibleName(m_names->text());
    const L10nKey confirm = m_action == Action::trash ? L10nKey::moveToTrash : L10nKey::deletePermanently;
    m_trash->setText(loc.text(confirm));
    m_trash->setAccessibleName(loc.text(confirm));
    m_cancel->setText(loc.text(L10nKey::cancel));
    m_cancel->setAccessibleName(loc.text(L10nKey::cancel));
}

}  // namespace corvane
