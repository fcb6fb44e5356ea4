#pragma once

#include <optional>
#include <vector>

#include <QObject>
#include <QUuid>

#include "app/models/workspace/session_state.h"
#include "app/models/workspace/sidebar_item.h"
#include "core/listing/file_item.h"

namespace corvane {

class JobsModel;
class PaneModel;
class Pasteboard;
class QuestionBoard;
class ServerMounts;
class VolumeMonitor;
class UndoCoordinator;

// Cutting is recorded as move.
enum class ClipboardOperation { copy, move };

// The application's own file clipboard: the items copied or cut, in selection order.
struct FileClipboard {
    std::vector<Path> urls;
    ClipboardOperation operation = ClipboardOperation::copy;
    bool operator==(const FileClipboard&) const = default;
};

// The root model of the window: exactly two panes (left, right), which one is
// active, the sidebar's fixed places and the window-wide hidden-files flag.
// Owns its panes (as QObject children). Created once at start-up; lives on the
// UI thread and is only touched there; setters notify only on change.
class WorkspaceModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid activePaneID READ activePaneID WRITE setActivePaneID NOTIFY activePaneIDChanged)
    Q_PROPERTY(bool showHidden READ showHidden WRITE setShowHidden NOTIFY showHiddenChanged)

public:
    // The left pane opens on the home folder, the right on the Documents folder,
    // or on the home folder when there is no Documents folder (judged with the
    // first listing, off the UI thread); the left pane is active.
    explicit WorkspaceModel(bool showHidden, QObject* parent = nullptr);
    // The panes open straight on a stored session's tabs (a pane the session
    // leaves out opens as above), so that a start lists only what it shows.
    WorkspaceModel(bool showHidden, const SessionState& session, QObject* parent = nullptr);

    // Always two, left first; the window hiding a pane does not remove it.
    const std::vector<PaneModel*>& panes() const { return m_panes; }
    const QUuid& activePaneID() const { return m_activePaneID; }
    // The pane named by activePaneID, or the left pane when it names none.
    PaneModel* activePane() const;
    const std::vector<SidebarItem>& sidebarItems() const { return m_sidebarItems; }
    bool showHidden() const { return m_showHidden; }

    // Views assign this when the user clicks into or acts in a pane.
    void setActivePaneID(const QUuid& id);
    // Activates the pane `offset` places to the right (negative: left) of the
    // active one; nothing happens past either end (no wrap-around) or when no
    // pane is active.
    void focusAdjacentPane(int offset);
    // Only the workspace's flag; see applyShowHidden for the tabs.
    void setShowHidden(bool show);
    // Sets the flag, then assigns it to every tab of every pane in pane and tab
    // order, which reloads each tab even when its flag is unchanged.
    void applyShowHidden(bool show);

    // --- File clipboard and system clipboard bookkeeping (see workspace_clipboard.cpp).
    const std::optional<FileClipboard>& clipboard() const { return m_clipboard; }
    const std::vector<Path>& draggingURLs() const { return m_draggingURLs; }
    void setDraggingURLs(std::vector<Path> urls);
    int clipboardChangeCount() const { return m_clipboardChangeCount; }
    int pendingSelfPasteboardRewrites() const { return m_pendingSelfPasteboardRewrites; }
    UndoCoordinator* undo() const { return m_undo; }
    Pasteboard* pasteboard() const { return m_pasteboard; }
    // The window's long work (copies, moves, archives), shown in its panel.
    JobsModel* jobs() const { return m_jobs; }
    // Where the window's models ask the user something (see QuestionBoard).
    QuestionBoard* questions() const { return m_questions; }
    // A mount went away (a drive unmounted or pulled): every tab showing a
    // folder at or below `gone` moves to the nearest folder that still
    // exists above it, found off the UI thread.
    void leaveLocation(const Path& gone);
    // Servers through GVfs; null where the app runs without them (most tests).
    ServerMounts* servers() const { return m_servers; }
    void setServers(ServerMounts* servers) { m_servers = servers; }
    // Drives from GIO's volume monitor; null the same way. Tabs on a drive
    // that goes are moved off it (leaveLocation).
    VolumeMonitor* devices() const { return m_devices; }
    void setDevices(VolumeMonitor* devices);

    // Records the clipboard and writes the files to the system clipboard; an
    // empty list changes nothing.
    void writeClipboard(std::vector<Path> urls, ClipboardOperation operation);
    // A command that will write the system clipboard again after our own write.
    void expectSelfPasteboardRewrite();
    bool isCut(const Path& url) const;
    // The active tab's selected paths as shell-quoted text; nothing when none.
    void copyActiveSelectionPaths();
    // What a paste would paste now: our own clipboard while the system
    // clipboard still holds it, otherwise the files another program put there
    // (as a move only when that program marked them as cut, even when they are
    // the files we cut). Asks the clipboard's owner at most once per change. With
    // `invalidatePendingOnFallback`, falling back also drops our own clipboard.
    // Absent, changing nothing, while the owner's answer is still awaited
    // (Pasteboard::contentsPending).
    std::optional<FileClipboard> resolvePasteSource(bool invalidatePendingOnFallback);
    // The program owning the system clipboard did not answer when last asked
    // (since the last change); a paste then has nothing to paste and says so.
    bool clipboardDidNotRespond() const;
    void clearCutAfterPaste();

signals:
    void activePaneIDChanged();
    void showHiddenChanged();
    void clipboardChanged();
    void draggingURLsChanged();

private:
    void setClipboard(std::optional<FileClipboard> clipboard);


    std::vector<PaneModel*> m_panes;
    QUuid m_activePaneID;
    std::vector<SidebarItem> m_sidebarItems;
    bool m_showHidden = false;
    std::optional<FileClipboard> m_clipboard;
    std::vector<Path> m_draggingURLs;
    int m_clipboardChangeCount = 0;
    int m_pendingSelfPasteboardRewrites = 0;
    UndoCoordinator* m_undo = nullptr;
    Pasteboard* m_pasteboard = nullptr;
    JobsModel* m_jobs = nullptr;
    QuestionBoard* m_questions = nullptr;
    ServerMounts* m_servers = nullptr;  // not owned
    VolumeMonitor* m_devices = nullptr;  // not owned
};

}  // namespace corvane
