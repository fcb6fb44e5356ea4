/*
 * Builds the bulk rename sheet. Two checkable mode buttons switch a stacked widget between the
 * find/replace fields and the sequence fields (base name, start number and padding). A
 * three-column list previews each item's old and new name. Every field edit, stepper change and
 * mode switch runs refreshPlan(), which asks BulkRename::plan() for the current mode, redraws the
 * list, and enables Apply only when some entry changes a name. Apply recomputes the plan through
 * changes() and emits applied() with those renames; it neither accepts nor closes the sheet. Texts
 * come from relabel().
 */
#include "app/views/sheets/items/bulk_rename_sheet.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/models/settings/theme.h"

namespace corvane {

namespace {

bool changesName(const RenameEntry& entry)
{
    // An entry counts only if its new name is non-empty and differs from the old one. Renaming
    // "a.txt" to "a.txt", or to an empty name, is left out of changes() and does not enable Apply.
    return !entry.newName.empty() && entry.newName != entry.oldName;
}

QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

}  // namespace

BulkRenameSheet::BulkRenameSheet(FileItemList items, QWidget* parent)
    : Sheet(parent), m_items(std::move(items)), m_title(makeHeadline(this))
{
    m_modeGroup = new QButtonGroup(this);
    m_replaceMode = new QPushButton(this);
    m_sequenceMode = new QPushButton(this);
    m_modeBar = new QWidget(this);
    auto* modeRow = new QHBoxLayout(m_modeBar);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(0);
    // Both buttons join an exclusive QButtonGroup, so checking one unchecks the other. Turning
    // auto-default off keeps Return on Apply.
    for (QPushButton* button : {m_replaceMode, m_sequenceMode}) {
        button->setCheckable(true);
        button->setAutoDefault(false);
        m_modeGroup->addButton(button);
        modeRow->addWidget(button);
    }
    // Checked to match the initial m_mode of replace.
    m_replaceMode->setChecked(true);

    m_find = new QLineEdit(this);
    m_replace = new QLineEdit(this);
    auto* replacePage = new QWidget(this);
    auto* replaceLayout = new QVBoxLayout(replacePage);
    replaceLayout->setContentsMargins(0, 0, 0, 0);
    replaceLayout->addWidget(m_find);
    replaceLayout->addWidget(m_replace);

    m_base = new QLineEdit(this);
    m_start = new QSpinBox(this);
    // The spin boxes clamp the start to 0–9999 (default 1) and the padding to 1–6 (default 2).
    // These are the only values mode() can put in a BulkRename::Sequence.
    m_start->setRange(0, 9999);
    m_start->setValue(1);
    m_padding = new QSpinBox(this);
    m_padding->setRange(1, 6);
    m_padding->setValue(2);
    auto* sequencePage = new QWidget(this);
    auto* sequenceLayout = new QVBoxLayout(sequencePage);
    sequenceLayout->setContentsMargins(0, 0, 0, 0);
    sequenceLayout->addWidget(m_base);
    sequenceLayout->addWidget(m_start);
    sequenceLayout->addWidget(m_padding);

    // Page 0 is find/replace and page 1 is the sequence page; setSheetMode() selects pages by this
    // order.
    m_fields = new QStackedWidget(this);
    m_fields->addWidget(replacePage);
    m_fields->addWidget(sequencePage);

    m_planList = new QTreeWidget(this);
    m_planList->setColumnCount(3);
    m_planList->setHeaderHidden(true);
    m_planList->setRootIsDecorated(false);
    // The preview is display-only: with no selection and no focus, Tab moves only between the
    // fields and the buttons.
    m_planList->setSelectionMode(QAbstractItemView::NoSelection);
    m_planList->setFocusPolicy(Qt::NoFocus);
    m_planList->setFixedHeight(180);
    // Columns size to their contents, so long names widen their own column and the arrow column
    // stays narrow.
    m_planList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_cancel = new QPushButton(this);
    m_cancel->setAutoDefault(false);
    m_apply = new QPushButton(this);
    // Apply is the default, so Return in any field applies. Cancel has auto-default off so that
    // focusing it does not take Return away from Apply.
    m_apply->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_apply);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_modeBar);
    layout->addWidget(m_fields);
    layout->addWidget(separator(this));
    layout->addWidget(m_planList);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(m_replaceMode, &QPushButton::clicked, this, [this] { setSheetMode(SheetMode::replace); });
    connect(m_sequenceMode, &QPushButton::clicked, this, [this] { setSheetMode(SheetMode::sequence); });
    // Every keystroke re-plans at once, so the preview always matches the fields.
    for (QLineEdit* field : {m_find, m_replace, m_base})
        connect(field, &QLineEdit::textChanged, this, &BulkRenameSheet::refreshPlan);
    for (QSpinBox* stepper : {m_start, m_padding})
        connect(stepper, &QSpinBox::valueChanged, this, &BulkRenameSheet::refreshPlan);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The renames are recomputed from the fields at click time rather than taken from the preview;
    // an empty result emits nothing.
    connect(m_apply, &QPushButton::clicked, this, [this] {
        const auto renames = changes();
        if (!renames.empty())
            emit applied(renames);
    });

    relabel();
    // The first pass fills the preview for the empty find field and sets Apply's enabled state
    // before any input.
    refreshPlan();
    m_find->setFocus();
}

QPushButton* BulkRenameSheet::modeButton(SheetMode mode) const
{
    return mode == SheetMode::replace ? m_replaceMode : m_sequenceMode;
}

void BulkRenameSheet::setSheetMode(SheetMode mode)
{
    m_mode = mode;
    // Checking the button keeps the mode bar in step when the mode is set from code. Focus then
    // moves to the first field of the new page.
    modeButton(mode)->setChecked(true);
    m_fields->setCurrentIndex(mode == SheetMode::replace ? 0 : 1);
    (mode == SheetMode::replace ? m_find : m_base)->setFocus();
    refreshPlan();
}

BulkRename::Mode BulkRenameSheet::mode() const
{
    // Only the fields of the active mode are read; the other page's values are ignored until the
    // user switches back.
    if (m_mode == SheetMode::sequence)
        return BulkRename::Sequence{m_base->text(), m_start->value(), m_padding->value()};
    return BulkRename::FindReplace{m_find->text(), m_replace->text()};
}

std::vector<RenameEntry> BulkRenameSheet::plan() const
{
    // Computed fresh on each call from m_items and the current fields; nothing is cached between
    // calls.
    return BulkRename::plan(m_items, mode());
}

std::vector<FileSystemService::RenamePair> BulkRenameSheet::changes() const
{
    std::vector<FileSystemService::RenamePair> renames;
    // Keeps plan order and pairs each changing entry's url with its new name.
    for (const RenameEntry& entry : plan())
        if (changesName(entry))
            renames.push_back({entry.url, entry.newName});
    return renames;
}

void BulkRenameSheet::refreshPlan()
{
    const Theme& theme = Theme::standardDark();
    const std::vector<RenameEntry> entries = plan();
    QFont arrowFont = m_planList->font();
    // The arrow column uses 80% of the list font, so 10-point names get an 8-point arrow.
    arrowFont.setPointSizeF(arrowFont.pointSizeF() * 0.8);
    // The list is cleared and rebuilt in full on every call, one row per plan entry.
    m_planList->clear();
    bool anyChange = false;
    for (const RenameEntry& entry : entries) {
        const bool changed = changesName(entry);
        anyChange = anyChange || changed;
        auto* row = new QTreeWidgetItem(m_planList);
        row->setText(0, displayName(entry.oldName));
        row->setText(1, QStringLiteral("→"));
        row->setText(2, displayName(entry.newName));
        row->setForeground(0, theme.secondaryForeground);
        row->setForeground(1, theme.secondaryForeground);
        row->setFont(1, arrowFont);
        // A new name that changes nothing stays dimmed like the old names, so only real renames
        // show in the full foreground colour.
        row->setForeground(2, changed ? theme.foreground : theme.secondaryForeground);
    }
    // An empty item list, or a plan with no real change, leaves Apply disabled.
    m_apply->setEnabled(anyChange);
}

void BulkRenameSheet::relabel()
{
    const Localization loc = currentLocalization();
    setWindowTitle(loc.text(L10nKey::bulkRename));
    setAccessibleName(loc.text(L10nKey::bulkRename));
    m_title->setText(loc.text(L10nKey::bulkRename));
    // One table sets every accessible name. The visible texts follow separately, because the line
    // edits show their text as placeholders and the steppers show theirs as a prefix.
    const std::pair<QWidget*, L10nKey> names[] = {
        {m_modeBar, L10nKey::bulkRenameMode},  {m_replaceMode, L10nKey::modeReplace},
        {m_sequenceMode, L10nKey::modeSequence},
        {m_find, L10nKey::findLabel},          {m_replace, L10nKey::replaceLabel},
        {m_base, L10nKey::baseNameLabel},      {m_start, L10nKey::startNumberLabel},
        {m_padding, L10nKey::fileNamePlaceholder}, {m_planList, L10nKey::bulkRenamePlan},
        {m_cancel, L10nKey::cancel},           {m_apply, L10nKey::applyConfirm},
    };
    for (const auto& [widget, key] : names)
        widget->setAccessibleName(loc.text(key));
    m_replaceMode->setText(loc.text(L10nKey::modeReplace));
    m_sequenceMode->setText(loc.text(L10nKey::modeSequence));
    m_find->setPlaceholderText(loc.text(L10nKey::findLabel));
    m_replace->setPlaceholderText(loc.text(L10nKey::replaceLabel));
    m_base->setPlaceholderText(loc.text(L10nKey::baseNameLabel));
    // The steppers read "Start Number: 1" and "File Name #: 02".
    m_start->setPrefix(loc.text(L10nKey::startNumberLabel) + QStringLiteral(": "));
    m_padding->setPrefix(loc.text(L10nKey::fileNamePlaceholder) + QStringLiteral(" #: "));
    m_cancel->setText(loc.text(L10nKey::cancel));
    m_apply->setText(loc.text(L10nKey::applyConfirm));
}

}  // namespace corvane
