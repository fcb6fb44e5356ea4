#pragma once

#include <array>

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "app/models/settings/localization.h"
#include "core/listing/file_item.h"

class QToolButton;

namespace corvane {

class AppSettings;
class CommandActions;
class NewItemController;
class PaneModel;
class TabModel;
class TabStrip;
class WorkspaceModel;

// The row at the top of a pane: back, forward and up for the active tab; the
// tab strip; then filter, hidden files, new folder, new file, view mode and
// terminal. Each button's symbol, tooltip and enabled state follow the active
// tab and the settings; the active pane's header is marked by a band along
// its top. UI thread only.
class PaneHeader : public QWidget {
    Q_OBJECT
public:
    PaneHeader(WorkspaceModel* workspace, PaneModel* pane, AppSettings* settings, NewItemController* newItems,
               QWidget* parent = nullptr);

    // Back, forward, up, filter, new folder, new file and terminal then
    // trigger the pane's command actions, as their keys and menu entries do.
    void setCommands(CommandActions* commands);

    QToolButton* backButton() const { return m_back; }
    QToolButton* forwardButton() const { return m_forward; }
    QToolButton* upButton() const { return m_up; }
    QToolButton* filterButton() const { return m_filter; }
    QToolButton* hiddenFilesButton() const { return m_hidden; }
    QToolButton* newFolderButton() const { return m_newFolder; }
    QToolButton* newFileButton() const { return m_newFile; }
    // The view-mode control: one checkable button per mode, the tab's checked.
    QToolButton* viewModeButton(ViewMode mode) const { return m_viewModes[static_cast<int>(mode)]; }
    QToolButton* terminalButton() const { return m_terminal; }
    TabStrip* tabStrip() const { return m_strip; }
    // The band of the highlight colour along the top of the active pane's header.
    static constexpr int activeBandHeight = 3;
    // The colour that marks the active pane: the palette's highlight, made
    // opaque (a translucent selection colour would hardly show as a line).
    static QColor activePaneMark(const QPalette& palette);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relabel();
    QToolButton* makeButton();
    void followActiveTab();
    void updateButtons();
    void showViewMode(ViewMode mode);

    WorkspaceModel* m_workspace;
    PaneModel* m_pane;
    AppSettings* m_settings;
    NewItemController* m_newItems;
    QPointer<TabModel> m_tab;
    QObject* m_tabContext = nullptr;
    QToolButton* m_back;
    QToolButton* m_forward;
    QToolButton* m_up;
    TabStrip* m_strip;
    QToolButton* m_filter;
    QToolButton* m_hidden;
    QToolButton* m_newFolder;
    QToolButton* m_newFile;
    std::array<QToolButton*, 3> m_viewModes;
    QToolButton* m_terminal;
};

}  // namespace corvane
