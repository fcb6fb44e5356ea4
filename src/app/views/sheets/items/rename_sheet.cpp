/*
 * Binds a line edit both ways to the rename text in PaneActions. User edits go to setRenameText,
 * and renameTextChanged comes back into syncFromModel. That method rewrites the field only when it
 * differs, and it enables Rename only while the name holds something other than spaces and tabs.
 * Rename emits confirmRequested, and Cancel rejects.
 */
#include "app/views/sheets/items/rename_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/models/actions/pane_actions.h"
#include "core/text/text_format.h"

namespace corvane {

RenameSheet::RenameSheet(PaneActions* actions, QWidget* parent)
    : Sheet(parent),
      m_actions(actions),
      m_title(makeHeadline(this)),
      m_field(new QLineEdit(this)),
      m_cancel(new QPushButton(this)),
      m_rename(new QPushButton(this))
{
    m_field->setMinimumWidth(320);
    m_field->setText(actions->renameText());
    // Select the stem, not the extension, so typing keeps the file's type.
    const int dot = m_field->text().lastIndexOf(u'.');
    // Requiring dot > 0 skips a leading dot: ".bashrc" is selected whole, while in "photo.jpg" the
    // dot sits at 5 and characters 0 to 4, "photo", are selected.
    if (dot > 0)
        m_field->setSelection(0, dot);
    else
        m_field->selectAll();

    m_cancel->setAutoDefault(false);
    m_rename->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_cancel);
    row->addWidget(m_rename);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addWidget(m_field);
    layout->addLayout(row);

    // textEdited, unlike textChanged, is not raised by the setText in syncFromModel, so the round
    // trip stops after one pass.
    connect(m_field, &QLineEdit::textEdited, actions, &PaneActions::setRenameText);
    connect(actions, &PaneActions::renameTextChanged, this, &RenameSheet::syncFromModel);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_rename, &QPushButton::clicked, this, [this] {
        // The check is repeated here so confirmRequested is never emitted while the name is blank.
        if (m_rename->isEnabled())
            emit confirmRequested();
    });
    relabel();
    syncFromModel();
    m_field->setFocus();
}

void RenameSheet::syncFromModel()
{
    if (m_field->text() != m_actions->renameText())
        m_field->setText(m_actions->renameText());
    // For example, " \t " trims to empty and disables Rename, while " a " keeps it enabled.
    m_rename->setEnabled(!trimmedSpacesAndTabs(m_actions->renameText()).isEmpty());
}

void RenameSheet::relabel()
{
    const Localization loc = currentLocalization();
    setWindowTitle(loc.text(L10nKey::renameTitle));
    setAccessibleName(loc.text(L10nKey::renameTitle));
    m_title->setText(loc.text(L10nKey::renameTitle));
    m_field->setPlaceholderText(loc.text(L10nKey::newNamePlaceholder));
    m_field->setAccessibleName(loc.text(L10nKey::newNamePlaceholder));
    m_cancel->setText(loc.text(L10nKey::cancel));
    m_cancel->setAccessibleName(loc.text(L10nKey::cancel));
    m_rename->setText(loc.text(L10nKey::renameConfirm));
    m_rename->setAccessibleName(loc.text(L10nKey::renameConfirm));
}

}  // namespace corvane
