#pragma once

#include <deque>
#include <vector>

#include <QObject>
#include <QTimer>

#include "app/models/desktop/disk_lookups.h"
#include "app/models/desktop/open_locations.h"
#include "core/listing/file_item.h"

namespace corvane {

class FileManagerService;
class MainWindow;
class WorkspaceModel;

// Shows the locations other programs hand to Corvane: the command line at
// start-up and the desktop's "show in folder" requests while it runs.
//
// A request that arrives while a modal dialog is open waits until no dialog
// is: the dialog keeps the keyboard and stays above the window, and neither
// the tabs under it nor a second dialog appear. Waiting requests are shown in
// order of arrival once the dialog closes. What a request could not open
// (more new tabs than OpenLocations::maxNewTabs) is said in the pane's alert.
// UI thread only; `window` and `workspace` must outlive this object.
class LocationRequests : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        folders,         // open each folder
        items,           // open each item's folder with the item selected
        itemProperties,  // as items, then the first item's info sheet
    };

    LocationRequests(MainWindow* window, WorkspaceModel* workspace, QObject* parent = nullptr);

    // The command line: in the left pane, placed as `placement` says. The
    // window is not shown yet, so nothing is brought forward.
    void openArguments(const std::vector<Path>& locations, OpenLocations::Placement placement);
    // Answers `service`'s requests from now on.
    void follow(const FileManagerService* service);
    // Another program's request: new tabs in the active pane (or the tabs
    // already showing those folders), and the window brought forward.
    void request(Kind kind, std::vector<Path> locations);
    // Requests waiting for a modal dialog to close.
    std::size_t waitingCount() const { return m_waiting.size(); }
    // Nothing waits and nothing is being looked at.
    bool idle() const { return m_waiting.empty() && !m_locating; }

private:
    struct Request {
        Kind kind;
        std::vector<Path> locations;
    };

    static bool modalDialogOpen();
    void wait(Request request);
    void presentWaiting();
    void present(const Request& request);
    void finish(const Request& request, const std::vector<OpenLocations::Located>& located);
    void bringForward();
    void tellLeftOut(std::size_t leftOut);

    MainWindow* m_window;
    WorkspaceModel* m_workspace;
    std::deque<Request> m_waiting;
    // A request's locations are being looked at on the pool; later requests
    // wait so they are shown in order.
    bool m_locating = false;
    // Looks for the dialog's end while requests wait: closing a dialog sends
    // the window no event it can rely on under every platform.
    QTimer m_retry;
    DiskLookups m_lookups;
};

}  // namespace corvane
