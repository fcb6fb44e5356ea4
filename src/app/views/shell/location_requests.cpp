#include "app/views/shell/location_requests.h"

#include <QApplication>
#include <QPointer>
#include <QUuid>

#include "app/models/actions/pane_actions.h"
#include "app/models/desktop/file_manager_service.h"
#include "app/models/desktop/open_locations.h"
#include "app/models/settings/counted_text.h"
#include "app/models/settings/error_messages.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/pane/pane_view.h"
#include "app/views/shell/main_window.h"

namespace corvane {

LocationRequests::LocationRequests(MainWindow* window, WorkspaceModel* workspace, QObject* parent)
    : QObject(parent), m_window(window), m_workspace(workspace)
{
    m_retry.setInterval(100);
    connect(&m_retry, &QTimer::timeout, this, &LocationRequests::presentWaiting);
}

void LocationRequests::openArguments(const std::vector<Path>& locations, OpenLocations::Placement placement)
{
    if (locations.empty())
        return;
    PaneModel* left = m_workspace->panes().front();
    m_workspace->setActivePaneID(left->id());
    // What each location is asks the disk, which may be a stalled mount.
    m_locating = true;
    QPointer<PaneModel> pane(left);
    m_lookups.locate(locations, [this, pane, placement](const DiskLookups::Located& located) {
        m_locating = false;
        if (pane) {
            const OpenLocations::Outcome outcome =
                OpenLocations::show(*pane, located, m_workspace->showHidden(), placement);
            if (outcome.leftOut > 0)
                tellLeftOut(outcome.leftOut);
        }
        presentWaiting();
    });
}

void LocationRequests::follow(const FileManagerService* service)
{
    connect(service, &FileManagerService::foldersRequested, this,
            [this](const std::vector<Path>& folders) { request(Kind::folders, folders); });
    connect(service, &FileManagerService::itemsRequested, this,
            [this](const std::vector<Path>& items) { request(Kind::items, items); });
    connect(service, &FileManagerService::itemPropertiesRequested, this,
            [this](const std::vector<Path>& items) { request(Kind::itemProperties, items); });
}

void LocationRequests::request(Kind kind, std::vector<Path> locations)
{
    if (locations.empty())
        return;
    Request request{kind, std::move(locations)};
    if (modalDialogOpen() || m_locating || !m_waiting.empty())
        wait(std::move(request));
    else
        present(request);
}

bool LocationRequests::modalDialogOpen() { return QApplication::activeModalWidget() != nullptr; }

void LocationRequests::wait(Request request)
{
    // Requests that only show locations are shown alike, so one waiting
    // request gathers them all and the tab limit applies to the lot.
    const bool plain = request.kind != Kind::itemProperties;
    if (plain && !m_waiting.empty() && m_waiting.back().kind != Kind::itemProperties) {
        std::vector<Path>& gathered = m_waiting.back().locations;
        gathered.insert(gathered.end(), request.locations.begin(), request.locations.end());
    } else {
        m_waiting.push_back(std::move(request));
    }
    m_retry.start();
    // The dialog, not the window under it, comes forward: it is what holds
    // the keyboard until it is answered.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        dialog->activateWindow();
    }
}

void LocationRequests::presentWaiting()
{
    // A request may open a dialog itself (an info sheet, an alert); the rest
    // then wait for that one.
    while (!m_waiting.empty() && !modalDialogOpen() && !m_locating) {
        const Request request = std::move(m_waiting.front());
        m_waiting.pop_front();
        present(request);
    }
    if (m_waiting.empty())
        m_retry.stop();
}

void LocationRequests::present(const Request& request)
{
    // What each location is asks the disk, which may be a stalled mount.
    m_locating = true;
    m_lookups.locate(request.locations, [this, request](const DiskLookups::Located& located) {
        m_locating = false;
        finish(request, located);
        presentWaiting();
    });
}

void LocationRequests::finish(const Request& request, const std::vector<OpenLocations::Located>& located)
{
    PaneModel* pane = m_workspace->activePane();
    const OpenLocations::Outcome outcome =
        OpenLocations::show(*pane, located, m_workspace->showHidden(), OpenLocations::Placement::newTabs);
    bringForward();
    if (outcome.leftOut > 0)
        tellLeftOut(outcome.leftOut);
    else if (request.kind == Kind::itemProperties)
        m_window->activePaneView()->actions()->setInfoTarget(InfoTarget{QUuid::createUuid(), request.locations.front()});
}

void LocationRequests::bringForward()
{
    // Out of the minimized state, but a maximized window stays maximized.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void LocationRequests::tellLeftOut(std::size_t leftOut)
{
    const auto count = static_cast<std::int64_t>(leftOut);
    m_window->activePaneView()->actions()->setErrorMessage(
        formatCount(messageLocalization(), L10nKey::locationsLeftOutFormat, count, OpenLocations::maxNewTabs));
}

}  // namespace corvane
