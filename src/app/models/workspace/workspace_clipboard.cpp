// The workspace's file clipboard on top of the shared system clipboard.
#include <algorithm>

#include "app/models/support/observable.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/pasteboard.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "core/paths/path_components.h"
#include "core/paths/path_formatter.h"

namespace corvane {

namespace {

std::vector<Path> selectedUrls(const WorkspaceModel& workspace)
{
    return urlsOf(workspace.activePane()->activeTab()->selectedItems());
}

template <typename Key>
std::vector<std::string> mapped(const std::vector<Path>& urls, Key key)
{
    std::vector<std::string> out;
    out.reserve(urls.size());
    for (const Path& url : urls)
        out.push_back(key(url));
    return out;
}

}  // namespace

void WorkspaceModel::setClipboard(std::optional<FileClipboard> clipboard)
{
    assignIfChanged(this, m_clipboard, std::move(clipboard), &WorkspaceModel::clipboardChanged);
}

void WorkspaceModel::setDraggingURLs(std::vector<Path> urls)
{
    assignIfChanged(this, m_draggingURLs, std::move(urls), &WorkspaceModel::draggingURLsChanged);
}

void WorkspaceModel::writeClipboard(std::vector<Path> urls, ClipboardOperation operation)
{
    if (urls.empty())
        return;
    const bool cut = operation == ClipboardOperation::move;
    setClipboard(FileClipboard{urls, operation});
    m_pendingSelfPasteboardRewrites = 0;
    // Other file managers read the cut mark, so a cut here pastes as a move there.
    m_pasteboard->writeFiles(urls, cut);
    m_clipboardChangeCount = m_pasteboard->changeCount();
}

void WorkspaceModel::expectSelfPasteboardRewrite()
{
    ++m_pendingSelfPasteboardRewrites;
}

bool WorkspaceModel::isCut(const Path& url) const
{
    return m_clipboard && m_clipboard->operation == ClipboardOperation::move
        && std::find(m_clipboard->urls.begin(), m_clipboard->urls.end(), url) != m_clipboard->urls.end();
}

void WorkspaceModel::copyActiveSelectionPaths()
{
    const std::vector<Path> urls = selectedUrls(*this);
    if (urls.empty())
        return;
    m_pasteboard->writeTextBytes(QByteArray::fromStdString(PathFormatter::joinForShell(urls)));
}

std::optional<FileClipboard> WorkspaceModel::resolvePasteSource(bool invalidatePendingOnFallback)
{
    const int current = m_pasteboard->changeCount();
    // Our own write still in place: no need to ask the clipboard anything.
    if (m_clipboard && m_clipboardChangeCount == current)
        return m_clipboard;
    // Asked at most once per change of the clipboard (see Pasteboard). A copy:
    // dropping our clipboard below notifies views, which may write it.
    const Pasteboard::Contents onBoard = m_pasteboard->contents();
    // Not known yet (another program still answering): nothing to offer, and
    // nothing is dropped on a guess. A paste waits for the answer.
    if (onBoard.pending)
        return std::nullopt;
    // Since our write the clipboard may have changed hands: the same files
    // count as ours only when we wrote them again or the new owner marks them
    // as we did. Another program's copy of files we cut must not move them.
    auto ownSay = [&] {
        return onBoard.ours || onBoard.files.cut == (m_clipboard->operation == ClipboardOperation::move);
    };

    // A command's second write of our own files.
    if (m_pendingSelfPasteboardRewrites > 0 && m_clipboard && ownSay()
        && mapped(onBoard.files.paths, lastComponent) == mapped(m_clipboard->urls, lastComponent)) {
        m_clipboardChangeCount = current;
        --m_pendingSelfPasteboardRewrites;
        return m_clipboard;
    }
    if (m_clipboard) {
        auto standardized = [](const Path& p) { return standardizedPath(p).native(); };
        if (ownSay() && mapped(m_clipboard->urls, standardized) == mapped(onBoard.files.paths, standardized))
            return m_clipboard;
    }
    if (invalidatePendingOnFallback) {
        m_pendingSelfPasteboardRewrites = 0;
        setClipboard(std::nullopt);
    }
    if (onBoard.files.paths.empty())
        return std::nullopt;
    // Another program's cut (marked in either Linux convention) pastes as a move.
    return FileClipboard{onBoard.files.paths, onBoard.files.cut ? ClipboardOperation::move : ClipboardOperation::copy};
}

bool WorkspaceModel::clipboardDidNotRespond() const
{
    return m_pasteboard->ownerDidNotAnswer();
}

void WorkspaceModel::clearCutAfterPaste()
{
    setClipboard(std::nullopt);
    m_pendingSelfPasteboardRewrites = 0;
}

}  // namespace corvane
