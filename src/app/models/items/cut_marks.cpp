/*
 * Keeps the byte paths that the workspace clipboard holds for a move, and rebuilds them on each
 * clipboard change; contains() is one hash lookup.
 */
#include "app/models/items/cut_marks.h"

#include "app/models/workspace/workspace_model.h"

namespace corvane {

CutMarks::CutMarks(const WorkspaceModel* workspace, QObject* parent) : QObject(parent), m_workspace(workspace)
{
    if (workspace != nullptr)
        connect(workspace, &WorkspaceModel::clipboardChanged, this, &CutMarks::rebuild);
    rebuild();
}

bool CutMarks::contains(const FileItem& item) const
{
    return !m_cut.empty() && m_cut.count(item.url().native()) > 0;
}

void CutMarks::rebuild()
{
    std::unordered_set<std::string> cut;
    if (m_workspace) {
        const std::optional<FileClipboard>& clipboard = m_workspace->clipboard();
        if (clipboard && clipboard->operation == ClipboardOperation::move)
            for (const Path& url : clipboard->urls)
                cut.insert(url.native());
    }
    // An unchanged set, such as a copy replacing a copy, emits nothing, so models are not asked to
    // repaint every row.
    if (cut == m_cut)
        return;
    m_cut = std::move(cut);
    emit changed();
}

}  // namespace corvane
