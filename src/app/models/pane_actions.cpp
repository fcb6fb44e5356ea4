/*
 * Holds one pane's dialog and pending-action state with a change signal for each. This covers the
 * rename target and text, the error, the pending transfer and trash, the preview, the batch rename
 * and the info target. It also cancels any tracked transfers when it is destroyed.
 * reloadActiveTabs() reloads the visible tab of every pane in the workspace.
 */
#include "app/models/pane_actions.h"

#include "app/models/pane_model.h"
#include "app/models/tab_model.h"
#include "app/models/workspace_model.h"

namespace corvane {

PaneActions::PaneActions(WorkspaceModel* workspace, PaneModel* pane, AppSettings* settings, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_pane(pane), m_settings(settings)
{
}

PaneActions::~PaneActions()
{
    // Running transfers stop at their next chunk; their threads finish alone.
    for (TransferJob* job : m_transfers)
        job->cancel();
}

// Like the other setters, this emits only on a real change. The value is moved in because it is
// taken by value.
#define CORVANE_SETTER(Name, member, Type, signal) \
    void PaneActions::Name(Type value)             \
    {                                              \
        if (member == value)                       \
            return;                                \
        member = std::move(value);                 \
        emit signal();                             \
    }

CORVANE_SETTER(setRenameTarget, m_renameTarget, std::optional<FileItem>, renameTargetChanged)
CORVANE_SETTER(setErrorMessage, m_errorMessage, std::optional<QString>, errorMessageChanged)
CORVANE_SETTER(setPendingTransfer, m_pendingTransfer, std::optional<PendingTransfer>, pendingTransferChanged)
CORVANE_SETTER(setPreview, m_preview, std::optional<PreviewItem>, previewChanged)
CORVANE_SETTER(setRenameBatch, m_renameBatch, std::optional<RenameBatch>, renameBatchChanged)
CORVANE_SETTER(setInfoTarget, m_infoTarget, std::optional<InfoTarget>, infoTargetChanged)
CORVANE_SETTER(setPendingTrash, m_pendingTrash, std::optional<FileItemList>, pendingTrashChanged)

#undef CORVANE_SETTER

void PaneActions::setRenameText(const QString& text)
{
    // The text is taken by const reference, so it has its own setter instead of the moving macro.
    if (m_renameText == text)
        return;
    m_renameText = text;
    emit renameTextChanged();
}

void PaneActions::reloadActiveTabs()
{
    for (PaneModel* pane : m_workspace->panes())
        pane->activeTab()->reload();
}

}  // namespace corvane
