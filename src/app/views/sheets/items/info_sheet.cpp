/*
 * Shows one item's details plus a grid of check boxes for its POSIX permissions, with rows for
 * owner, group and others and columns for read, write and execute. The constructor lays out the
 * sheet, calls relabel() and starts a DiskLookups read. When the read ends, showDetails() makes a
 * PermissionEditor if the info has POSIX permissions, builds the InfoSheetModel, fills the rows
 * and builds the box grid. Ticking a box calls the editor's set(). The editor's modeChanged and
 * errorChanged signals run showPermissions(), which copies the editor's state back into the boxes,
 * the model and the error label.
 */
#include "app/views/sheets/items/info_sheet.h"

#include <unistd.h>

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/models/settings/theme.h"
#include "app/models/desktop/disk_lookups.h"

namespace corvane {

namespace {

using Who = PermissionEditor::Who;
using Access = PermissionEditor::Access;

// These arrays fix the grid's row and column order. permissionBox() and relabelPermissions()
// instead place cells by the enums' integer values plus one, so the two orders must agree: owner,
// group, others and read, write, execute at 0, 1 and 2.
constexpr Who everyone[] = {Who::owner, Who::group, Who::others};
constexpr Access accesses[] = {Access::read, Access::write, Access::execute};

// Others falls out of the switch to the final return, which also covers any value outside the
// listed cases.
L10nKey keyOf(Who who)
{
    switch (who) {
    case Who::owner:
        return L10nKey::permissionOwner;
    case Who::group:
        return L10nKey::permissionGroup;
    case Who::others:
        break;
    }
    return L10nKey::permissionOthers;
}

L10nKey keyOf(Access access)
{
    switch (access) {
    case Access::read:
        return L10nKey::permissionRead;
    case Access::write:
        return L10nKey::permissionWrite;
    case Access::execute:
        break;
    }
    return L10nKey::permissionExecute;
}

}  // namespace

InfoSheet::InfoSheet(Path url, QWidget* parent, InfoReader readInfo,
                     DirectorySizer sizeOfFolder, PermissionEditor::Applier applyPermissions)
    : Sheet(parent),
      m_url(std::move(url)),
      m_sizeOfFolder(std::move(sizeOfFolder)),
      m_applyPermissions(std::move(applyPermissions)),
      m_title(makeHeadline(this)),
      m_rows(new QGridLayout),
      m_permissionGrid(new QGridLayout),
      m_permissionError(new QLabel(this)),
      m_close(new QPushButton(this))
{
    m_title->setText(displayName(lastComponent(m_url)));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    m_rows->setHorizontalSpacing(10);
    m_rows->setVerticalSpacing(10);
    m_rows->setColumnMinimumWidth(0, 90);
    m_rows->setColumnStretch(1, 1);
    m_permissionGrid->setHorizontalSpacing(10);
    m_permissionGrid->setColumnMinimumWidth(0, 90);
    m_permissionError->setWordWrap(true);
    m_permissionError->setTextFormat(Qt::PlainText);
    // The label stays hidden until showPermissions() gets a message from the editor.
    m_permissionError->hide();
    m_close->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(m_title);
    layout->addWidget(line);
    layout->addLayout(m_rows);
    layout->addLayout(m_permissionGrid);
    layout->addWidget(m_permissionError);
    layout->addLayout(buttons);
    setFixedWidth(380);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Runs before any details exist, so relabelPermissions() returns early here and only the
    // window title and Close are labelled.
    relabel();

    // A stat can hang on a dead network mount; the sheet opens at once.
    auto* lookups = new DiskLookups(this);
    // DiskLookups is parented to the sheet, so it is deleted with it; its callback hands the
    // result to showDetails().
    lookups->readInfo(std::move(readInfo), m_url, [this](std::optional<FileInfo> info) { showDetails(std::move(info)); });
    m_close->setFocus();
}

void InfoSheet::showDetails(std::optional<FileInfo> info)
{
    // Without info, or without POSIX permissions, no editor is made. The permission grid then
    // stays empty, and buildPermissions, showPermissions and relabelPermissions all return early.
    if (info && info->posixPermissions) {
        m_permissions = new PermissionEditor(m_url, *info, ::geteuid(), m_applyPermissions, this);
        connect(m_permissions, &PermissionEditor::modeChanged, this, &InfoSheet::showPermissions);
        connect(m_permissions, &PermissionEditor::errorChanged, this, &InfoSheet::showPermissions);
    }
    // showPermissions() writes to m_model, so the box grid is built only after the model exists,
    // at the end of this method.
    m_model = new InfoSheetModel(m_url, std::move(info), currentLocalization(), m_sizeOfFolder, this);
    connect(m_model, &InfoSheetModel::rowsChanged, this, &InfoSheet::showRows);
    m_title->setText(m_model->title());
    showRows();
    buildPermissions();
}

void InfoSheet::buildPermissions()
{
    if (m_permissions == nullptr)
        return;
    // Row 0 holds the access headers in columns 1–3 and column 0 holds the who labels in rows 1–3,
    // so box (who, access) sits at cell (who + 1, access + 1). The labels start empty and get
    // their text in relabelPermissions().
    for (int column = 0; column < 3; ++column)
        m_permissionGrid->addWidget(new QLabel(this), 0, column + 1, Qt::AlignCenter);
    for (int line = 0; line < 3; ++line) {
        m_permissionGrid->addWidget(new QLabel(this), line + 1, 0, Qt::AlignLeft);
        for (int column = 0; column < 3; ++column) {
            auto* box = new QCheckBox(this);
            // When the editor reports the item is not editable, the boxes are disabled but still
            // show the current bits.
            box->setEnabled(m_permissions->isEditable());
            const Who who = everyone[line];
            const Access access = accesses[column];
            connect(box, &QCheckBox::toggled, this,
                    [this, who, access](bool on) { m_permissions->set(who, access, on); });
            m_permissionGrid->addWidget(box, line + 1, column + 1, Qt::AlignCenter);
        }
    }
    relabelPermissions();
    showPermissions();
}

QCheckBox* InfoSheet::permissionBox(Who who, Access access) const
{
    // Returns null for any cell that holds no check box, such as the headers in row 0 or column 0.
    QLayoutItem* item = m_permissionGrid->itemAtPosition(static_cast<int>(who) + 1, static_cast<int>(access) + 1);
    return item != nullptr ? qobject_cast<QCheckBox*>(item->widget()) : nullptr;
}

QString InfoSheet::permissionErrorText() const
{
    // Returns an empty string while the label is hidden, even if it still holds an older message.
    return m_permissionError->isHidden() ? QString() : m_permissionError->text();
}

void InfoSheet::showPermissions()
{
    if (m_permissions == nullptr)
        return;
    for (const Who who : everyone) {
        for (const Access access : accesses) {
            QCheckBox* box = permissionBox(who, access);
            // Blocking signals keeps setChecked from firing toggled, which would call the editor's
            // set() again for each box being synced.
            const QSignalBlocker quiet(box);
            box->setChecked(m_permissions->isSet(who, access));
        }
    }
    // Hands the editor's current mode to the model, keeping the model in step with the boxes.
    m_model->setPosixPermissions(m_permissions->mode());
    // When there is no message, the label is hidden and its text and accessible name are cleared.
    const std::optional<QString> error = m_permissions->errorMessage(currentLocalization());
    m_permissionError->setText(error.value_or(QString()));
    m_permissionError->setAccessibleName(error.value_or(QString()));
    m_permissionError->setVisible(error.has_value());
}

void InfoSheet::relabelPermissions()
{
    if (m_permissions == nullptr)
        return;
    const Localization loc = currentLocalization();
    // Reached only after the grid is filled, because showDetails() makes the editor and calls
    // buildPermissions() in one pass, so the header cells hold labels here.
    for (int column = 0; column < 3; ++column)
        static_cast<QLabel*>(m_permissionGrid->itemAtPosition(0, column + 1)->widget())
            ->setText(loc.text(keyOf(accesses[column])));
    for (const Who who : everyone) {
        static_cast<QLabel*>(m_permissionGrid->itemAtPosition(static_cast<int>(who) + 1, 0)->widget())
            ->setText(loc.text(keyOf(who)));
        for (const Access access : accesses)
            permissionBox(who, access)->setAccessibleName(
                loc.format(L10nKey::permissionBoxFormat, loc.text(keyOf(who)), loc.text(keyOf(access))));
    }
    // Re-run so the error message is rebuilt in the new language.
    showPermissions();
}

QString InfoSheet::titleText() const
{
    return m_title->text();
}

void InfoSheet::showRows()
{
    // Both the item and its widget are deleted, because takeAt only detaches the item from the
    // layout.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_model == nullptr)
        return;
    QPalette dimmed = palette();
    dimmed.setColor(QPalette::WindowText, Theme::standardDark().secondaryForeground);
    int line = 0;
    for (const InfoSheetModel::Row& row : m_model->rows()) {
        auto* label = new QLabel(m_model->labelText(row), this);
        label->setPalette(dimmed);
        // The width matches column 0's 90-pixel minimum, so labels align with the permission
        // labels below, which share that minimum.
        label->setFixedWidth(90);
        auto* value = new QLabel(row.value, this);
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A screen reader announces each value under its row label.
        value->setAccessibleName(label->text());
        m_rows->addWidget(label, line, 0, Qt::AlignLeft | Qt::AlignTop);
        m_rows->addWidget(value, line, 1, Qt::AlignLeft | Qt::AlignTop);
        ++line;
    }
}

std::vector<std::pair<QString, QString>> InfoSheet::shownRows() const
{
    std::vector<std::pair<QString, QString>> out;
    // Rows missing either cell are skipped, so only complete label and value pairs are returned.
    for (int line = 0; line < m_rows->rowCount(); ++line) {
        QLayoutItem* label = m_rows->itemAtPosition(line, 0);
        QLayoutItem* value = m_rows->itemAtPosition(line, 1);
        if (label == nullptr || value == nullptr)
            continue;
        out.emplace_back(static_cast<QLabel*>(label->widget())->text(), static_cast<QLabel*>(value->widget())->text());
    }
    return out;
}

void InfoSheet::relabel()
{
    const Localization loc = currentLocalization();
    setWindowTitle(loc.text(L10nKey::getInfo));
    setAccessibleName(loc.text(L10nKey::getInfo));
    m_close->setText(loc.text(L10nKey::close));
    m_close->setAccessibleName(loc.text(L10nKey::close));
    // Before the details arrive there is no model; showDetails() then creates it with the current
    // localization.
    if (m_model != nullptr) {
        m_model->setLocalization(loc);
        showRows();
    }
    // Called on every relabel; it does nothing until the permission editor and its grid exist.
    relabelPermissions();
}

}  // namespace corvane
