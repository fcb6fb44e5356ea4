/*
 * Builds the sheet that selects or deselects items by pattern. Its field starts as "*" and is
 * fully selected. Cancel rejects, and the default Apply button emits applied() with the raw field
 * text. The Change given at construction picks the title and the Apply label, which relabel sets.
 */
#include "app/views/sheets/items/pattern_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

PatternSheet::PatternSheet(PatternSelection::Change change, QWidget* parent)
    : Sheet(parent),
      m_change(change),
      m_title(makeHeadline(this)),
      m_field(new QLineEdit(QStringLiteral("*"), this)),
      m_cancel(new QPushButton(this)),
      m_apply(new QPushButton(this))
{
    m_field->setMinimumWidth(320);
    // With "*" selected, the first keystroke replaces it, while Return alone applies the
    // match-everything pattern.
    m_field->selectAll();
    m_cancel->setAutoDefault(false);
    m_apply->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_cancel);
    row->addWidget(m_apply);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addWidget(m_field);
    layout->addLayout(row);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Apply only emits; no code here closes the sheet, which is left to whoever receives
    // applied().
    connect(m_apply, &QPushButton::clicked, this, [this] { emit applied(m_field->text()); });
    relabel();
    m_field->setFocus();
}

void PatternSheet::relabel()
{
    const Localization loc = currentLocalization();
    const bool select = m_change == PatternSelection::Change::select;
    const QString title = loc.text(select ? L10nKey::selectMatching : L10nKey::deselectMatching);
    setWindowTitle(title);
    setAccessibleName(title);
    m_title->setText(title);
    m_field->setPlaceholderText(loc.text(L10nKey::patternPlaceholder));
    m_field->setAccessibleName(loc.text(L10nKey::patternPlaceholder));
    m_cancel->setText(loc.text(L10nKey::cancel));
    m_cancel->setAccessibleName(loc.text(L10nKey::cancel));
    const QString apply = loc.text(select ? L10nKey::patternSelect : L10nKey::patternDeselect);
    m_apply->setText(apply);
    m_apply->setAccessibleName(apply);
}

}  // namespace corvane
