/*
 * Implements the constructor and the plain state setters of the per-pane action controller, plus
 * its terminal and reload helpers. Most setters use assignIfChanged to store a value and emit that
 * field's change signal. setErrorMessage also mirrors the message as an alert question on the
 * workspace's QuestionBoard: it withdraws the previous alert, and dismissing the new one clears
 * the message. The constructor ties the workspace's JobsModel signals to the pane's transfer list
 * and question display.
 */
#include "app/models/actions/pane_actions.h"
#include "app/models/support/observable.h"

#include "app/models/actions/system_handoff.h"
#include "app/models/jobs/jobs_model.h"
#include "app/models/questions/question_board.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"

namespace corvane {

// The terminal opener defaults to SystemHandoff::openInTerminal; setTerminalOpener can replace it,
// for example with a function that returns a failure text.
PaneActions::PaneActions(WorkspaceModel* workspace, PaneModel* pane, AppSettings* settings, QObject* parent)
    : QObject(parent), m_workspace(workspace), m_pane(pane), m_settings(settings),
      m_openTerminal(SystemHandoff::openInTerminal)
{
    // A change to the job list and a change to a single job's entry both rerun updateTransfers,
    // and every question a job asks goes to showQuestion.
    JobsModel* jobs = workspace->jobs();
    connect(jobs, &JobsModel::entriesChanged, this, &PaneActions::updateTransfers);
    connect(jobs, &JobsModel::entryChanged, this, &PaneActions::updateTransfers);
    connect(jobs, &JobsModel::questionAsked, this, &PaneActions::showQuestion);
}

// The window's jobs outlive the pane; they keep running and show in the panel.
PaneActions::~PaneActions() = default;

void PaneActions::setRenameTarget(std::optional<FileItem> value)
{
    assignIfChanged(this, m_renameTarget, std::move(value), &PaneActions::renameTargetChanged);
}

void PaneActions::setErrorMessage(std::optional<QString> value)
{
    // An equal message returns here, so the open alert is not asked again and no signal fires.
    if (m_errorMessage == value)
        return;
    // A new message replaces the open alert rather than changing its text.
    m_workspace->questions()->withdraw(std::exchange(m_errorQuestion, 0));
    m_errorMessage = std::move(value);
    if (m_errorMessage) {
        Question alert;
        alert.kind = QuestionKind::alert;
        alert.message = *m_errorMessage;
        m_errorQuestion = m_workspace->questions()->ask(alert, this, [this](const QuestionAnswer&) {
            // The id is zeroed before the clear, so the nested setErrorMessage(nullopt) withdraws
            // 0 rather than the question that was just answered.
            m_errorQuestion = 0;
            setErrorMessage(std::nullopt);
        });
    }
    emit errorMessageChanged();
}

void PaneActions::setPreview(std::optional<PreviewItem> value)
{
    assignIfChanged(this, m_preview, std::move(value), &PaneActions::previewChanged);
}

void PaneActions::setPatternRequest(std::optional<PatternRequest> value)
{
    assignIfChanged(this, m_patternRequest, std::move(value), &PaneActions::patternRequestChanged);
}

void PaneActions::applyPattern(const QString& pattern, TabModel* tab)
{
    // With no open request or no tab, nothing is selected, but the request is still closed below.
    if (m_patternRequest && tab != nullptr)
        tab->setSelection(
            PatternSelection::changed(tab->visibleItems(), tab->selection(), pattern, m_patternRequest->change));
    setPatternRequest(std::nullopt);
}

void PaneActions::setRenameBatch(std::optional<RenameBatch> value)
{
    assignIfChanged(this, m_renameBatch, std::move(value), &PaneActions::renameBatchChanged);
}

void PaneActions::setInfoTarget(std::optional<InfoTarget> value)
{
    assignIfChanged(this, m_infoTarget, std::move(value), &PaneActions::infoTargetChanged);
}

void PaneActions::setPendingTrash(std::optional<FileItemList> value)
{
    assignIfChanged(this, m_pendingTrash, std::move(value), &PaneActions::pendingTrashChanged);
}

void PaneActions::setAppChoice(std::optional<AppChoice> value)
{
    assignIfChanged(this, m_appChoice, std::move(value), &PaneActions::appChoiceChanged);
}

void PaneActions::setPendingLaunch(std::optional<PendingLaunch> value)
{
    assignIfChanged(this, m_pendingLaunch, std::move(value), &PaneActions::pendingLaunchChanged);
}

void PaneActions::setRenameText(const QString& text)
{
    assignIfChanged(this, m_renameText, text, &PaneActions::renameTextChanged);
}

void PaneActions::openTerminal(const Path& folder)
{
    // No terminal installed is common on a fresh machine; say so rather than
    // doing nothing.
    if (std::optional<QString> failure = m_openTerminal(folder))
        setErrorMessage(std::move(failure));
}

void PaneActions::reloadActiveTabs()
{
    // Reloads the active tab of every pane in the workspace, not only this one's, because a bulk
    // rename or an extraction may change folders shown in any pane.
    for (PaneModel* pane : m_workspace->panes())
        pane->activeTab()->reload();
}

}  // namespace corvane
