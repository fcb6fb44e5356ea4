#pragma once

#include <vector>

#include <QByteArray>

#include "core/listing/file_item.h"

namespace corvane {

// The workspace as it was at quit, so the next start opens where the user
// left off: each pane's tabs (folder and view mode), the active tab of each
// pane, the active pane and the window's geometry. The divider and the right
// pane's visibility are settings of their own and are not repeated here.
struct SessionState {
    struct Tab {
        Path folder;
        ViewMode viewMode = ViewMode::list;
        bool operator==(const Tab&) const = default;
    };
    struct Pane {
        std::vector<Tab> tabs;  // never empty once loaded
        int activeTab = 0;      // an index into tabs
        bool operator==(const Pane&) const = default;
    };
    std::vector<Pane> panes;  // left first; at most two
    int activePane = 0;
    QByteArray windowGeometry;  // opaque, from QWidget::saveGeometry
    bool operator==(const SessionState&) const = default;
};

}  // namespace corvane
