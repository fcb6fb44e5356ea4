/*
 * Keeps one modal sheet per kind of pending pane action in step with PaneActions. Each change
 * signal recomputes that kind's identity, and sync() keeps, replaces or closes the sheet to match
 * it. A sheet the user closes clears its property through dismiss(), but only while the property
 * still shows what the sheet was opened for. Sheets closed by sync() or by the destructor go
 * quietly and leave the property alone. New-folder and new-file sheets instead follow
 * NewItemController and are kept outside the slots.
 */
#include "app/views/sheets/sheet_host.h"

#include "app/models/actions/new_item_controller.h"
#include "app/models/actions/pane_actions.h"
#include "app/models/workspace/pane_model.h"
#include "app/views/sheets/opening/app_chooser.h"
#include "app/views/sheets/items/bulk_rename_sheet.h"
#include "app/views/sheets/items/info_sheet.h"
#include "app/views/sheets/items/new_item_sheet.h"
#include "app/views/sheets/opening/launch_confirmation.h"
#include "app/views/sheets/items/pattern_sheet.h"
#include "app/views/sheets/items/preview_sheet.h"
#include "app/views/sheets/items/rename_sheet.h"
#include "app/views/sheets/items/trash_confirmation.h"

namespace corvane {

namespace {

// Paths are bytes; Latin-1 maps each byte to one character, so equal paths
// give equal identities whatever their encoding.
QString identityOf(const Path& path)
{
    return QString::fromLatin1(path.native().data(), static_cast<qsizetype>(path.native().size()));
}

}  // namespace

SheetHost::SheetHost(PaneActions* actions, QWidget* window, QObject* parent)
    : QObject(parent != nullptr ? parent : window), m_actions(actions), m_window(window)
{
    // Each entry pairs a PaneActions change signal with the sheet kind it drives.
    const std::pair<void (PaneActions::*)(), Kind> changes[] = {
        {&PaneActions::renameTargetChanged, Kind::rename},
        {&PaneActions::pendingTrashChanged, Kind::trash},   {&PaneActions::renameBatchChanged, Kind::bulkRename},
        {&PaneActions::infoTargetChanged, Kind::info},      {&PaneActions::previewChanged, Kind::preview},
        {&PaneActions::appChoiceChanged, Kind::appChooser},
        {&PaneActions::patternRequestChanged, Kind::pattern},
        {&PaneActions::pendingLaunchChanged, Kind::launch},
    };
    for (const auto& [signal, kind] : changes) {
        connect(actions, signal, this, [this, kind = kind] { sync(kind); });
        // Syncing at once gives a property that was already set before the host existed its sheet.
        sync(kind);
    }
}

SheetHost::~SheetHost()
{
    // Closing quietly means destroying the host never clears any PaneActions state.
    for (int k = 0; k < kindCount; ++k)
        closeQuietly(static_cast<Kind>(k));
}

Sheet* SheetHost::sheet(Kind kind) const
{
    return m_slots[static_cast<int>(kind)].sheet;
}

void SheetHost::setNewItems(NewItemController* newItems)
{
    m_newItems = newItems;
    // Requests only raise the controller's flags; the sheet itself is created from the flag's
    // change signal below.
    connect(m_actions, &PaneActions::newFolderRequested, newItems, [newItems] { newItems->setNewFolderPresented(true); });
    connect(m_actions, &PaneActions::newFileRequested, newItems, [newItems] { newItems->setNewFilePresented(true); });
    connect(newItems, &NewItemController::newFolderPresentedChanged, this, [this] { showNewItemSheet(true); });
    connect(newItems, &NewItemController::newFilePresentedChanged, this, [this] { showNewItemSheet(false); });
}

void SheetHost::showNewItemSheet(bool folder)
{
    NewItemSheet*& sheet = folder ? m_newFolderSheet : m_newFileSheet;
    const bool presented = folder ? m_newItems->newFolderPresented() : m_newItems->newFilePresented();
    if (sheet || !presented)
        return;  // an existing sheet follows the controller by itself
    // The new sheet is kept outside m_slots, so sync(), closeQuietly() and the destructor never
    // touch it.
    sheet = new NewItemSheet(m_newItems, folder ? NewItemSheet::Kind::folder : NewItemSheet::Kind::file, m_window);
}

TabModel* SheetHost::tab() const
{
    // Null when the actions have no pane.
    return m_actions->pane() != nullptr ? m_actions->pane()->activeTab() : nullptr;
}

QString SheetHost::identity(Kind kind) const
{
    const PaneActions& a = *m_actions;
    switch (kind) {
    case Kind::rename:
        // An empty identity means nothing to show, and sync() then closes the sheet for that kind.
        return a.renameTarget() ? identityOf(a.renameTarget()->url()) : QString();
    case Kind::trash: {
        if (!a.pendingTrash())
            return {};
        // Each URL is followed by a NUL, so {a, b} gives "trash:a\0b\0" and batches differ if any
        // item differs. An empty pending list still gives "trash:", which is non-empty, so a sheet
        // opens.
        QString joined = QStringLiteral("trash:");
        for (const FileItem& item : *a.pendingTrash())
            joined += identityOf(item.url()) + QChar(0);
        return joined;
    }
    case Kind::bulkRename:
        // The other kinds use their request's id, so a new request for the same item still
        // replaces the sheet.
        return a.renameBatch() ? a.renameBatch()->id.toString() : QString();
    case Kind::info:
        return a.infoTarget() ? a.infoTarget()->id.toString() : QString();
    case Kind::preview:
        return a.preview() ? a.preview()->id.toString() : QString();
    case Kind::appChooser:
        return a.appChoice() ? a.appChoice()->id.toString() : QString();
    case Kind::pattern:
        return a.patternRequest() ? a.patternRequest()->id.toString() : QString();
    case Kind::launch:
        return a.pendingLaunch() ? a.pendingLaunch()->id.toString() : QString();
    }
    return {};
}

void SheetHost::sync(Kind kind)
{
    Slot& slot = m_slots[static_cast<int>(kind)];
    const QString wanted = identity(kind);
    // When the identity is unchanged and the sheet is still open, the sheet is kept, so repeated
    // change signals do not wipe the user's input.
    if (slot.sheet && slot.identity == wanted)
        return;
    // A changed or cleared value replaces the old sheet without dismissing it, because the
    // property has already moved on.
    closeQuietly(kind);
    if (wanted.isEmpty())
        return;
    Sheet* sheet = create(kind);
    // The slot is filled before open(), so signals raised while opening already find this sheet.
    slot = {sheet, wanted};
    // The sheet is captured so finished() can tell a stale sheet's close from the current one.
    connect(sheet, &QDialog::finished, this, [this, kind, sheet] { finished(kind, sheet); });
    sheet->open();
}

void SheetHost::closeQuietly(Kind kind)
{
    Slot& slot = m_slots[static_cast<int>(kind)];
    if (!slot.sheet)
        return;
    Sheet* sheet = slot.sheet;
    // The slot is cleared and finished is disconnected first, so the done() below never reaches
    // finished() and dismiss().
    slot = {};
    disconnect(sheet, &QDialog::finished, this, nullptr);
    // done() ends the sheet as rejected. deleteLater() is used because this may run inside one of
    // the sheet's own signals.
    sheet->done(QDialog::Rejected);
    sheet->deleteLater();
}

void SheetHost::finished(Kind kind, Sheet* sheet)
{
    Slot& slot = m_slots[static_cast<int>(kind)];
    // A finished signal from a sheet that is no longer in the slot is ignored.
    if (slot.sheet != sheet)
        return;
    const QString shownFor = slot.identity;
    // The slot is cleared before dismiss(), so the change signal that dismiss() raises reaches
    // sync() with an empty identity and no sheet, and nothing reopens.
    slot = {};
    sheet->deleteLater();
    // Only a dialog still showing what the property holds may clear it.
    if (identity(kind) == shownFor)
        dismiss(kind, *sheet);
}

// Each kind clears its own property; the sheet argument is not read.
void SheetHost::dismiss(Kind kind, const Sheet&)
{
    switch (kind) {
    case Kind::rename:
        m_actions->cancelRename();
        break;
    case Kind::trash:
        m_actions->cancelPendingTrash();
        break;
    case Kind::bulkRename:
        // Bulk rename closes through the active tab, which is null when there is no pane.
        m_actions->closeBulkRename(tab());
        break;
    case Kind::info:
        m_actions->setInfoTarget(std::nullopt);
        break;
    case Kind::preview:
        m_actions->setPreview(std::nullopt);
        break;
    case Kind::appChooser:
        m_actions->setAppChoice(std::nullopt);
        break;
    case Kind::pattern:
        m_actions->setPatternRequest(std::nullopt);
        break;
    case Kind::launch:
        m_actions->cancelPendingLaunch();
        break;
    }
}

Sheet* SheetHost::create(Kind kind)
{
    PaneActions* a = m_actions;
    switch (kind) {
    case Kind::rename: {
        auto* sheet = new RenameSheet(a, m_window);
        // The target is checked again because it may have been cleared while the sheet was open.
        connect(sheet, &RenameSheet::confirmRequested, this, [this] {
            if (m_actions->renameTarget())
                m_actions->performRename(*m_actions->renameTarget(), tab());
        });
        return sheet;
    }
    case Kind::trash: {
        QStringList names;
        // create() runs only after identity() was non-empty, so pendingTrash() holds a value here.
        for (const FileItem& item : *a->pendingTrash())
            names << item.displayName();
        // PaneActions decides whether this batch is deleted permanently rather than trashed, and
        // the sheet is labelled to match.
        const auto action = PaneActions::deletesInsteadOfTrash(*a->pendingTrash())
                                ? TrashConfirmation::Action::deletePermanently
                                : TrashConfirmation::Action::trash;
        auto* sheet = new TrashConfirmation(names, m_window, action);
        connect(sheet, &TrashConfirmation::confirmed, this, [this] { m_actions->confirmPendingTrash(tab()); });
        return sheet;
    }
    case Kind::bulkRename: {
        auto* sheet = new BulkRenameSheet(a->renameBatch()->items, m_window);
        connect(sheet, &BulkRenameSheet::applied, this,
                [this](const std::vector<FileSystemService::RenamePair>& renames) {
                    m_actions->applyBulkRename(renames);
                    // Closing the batch empties its identity, so the resulting sync() closes this
                    // sheet quietly instead of dismissing it.
                    m_actions->closeBulkRename(tab());
                });
        return sheet;
    }
    case Kind::info:
        // Info and preview return no answer; closing them dismisses their property.
        return new InfoSheet(a->infoTarget()->url, m_window);
    case Kind::preview:
        return new PreviewSheet(a->preview()->url, m_window);
    case Kind::appChooser: {
        auto* sheet = new AppChooser(*a->appChoice(), m_window);
        connect(sheet, &AppChooser::chosen, this,
                [this](const QString& appId, bool always) { m_actions->applyAppChoice(appId, always); });
        return sheet;
    }
    case Kind::pattern: {
        auto* sheet = new PatternSheet(a->patternRequest()->change, m_window);
        connect(sheet, &PatternSheet::applied, this, [this](const QString& pattern) { m_actions->applyPattern(pattern, tab()); });
        return sheet;
    }
    case Kind::launch: {
        const PendingLaunch& pending = *a->pendingLaunch();
        auto* sheet = new LaunchConfirmation(static_cast<qsizetype>(pending.items.size()), pending.appName, m_window);
        // The launch sheet gets only the item count and app name, and confirming runs the launch
        // PaneActions holds.
        connect(sheet, &LaunchConfirmation::confirmed, this, [this] { m_actions->confirmPendingLaunch(); });
        return sheet;
    }
    }
    return nullptr;
}

}  // namespace corvane
