#pragma once

#include "app/views/sidebar/list_section.h"

namespace corvane {

class ServerMounts;
class ServerPrompts;
class WorkspaceModel;

// The sidebar's Network section: Connect to Server…, the servers now
// connected (opening one shows its folder; its menu unmounts it), and the
// recent addresses not connected now (opening one connects again; its menu
// forgets it). Rows are rebuilt from the model whenever it changes. UI
// thread only; the models must outlive the view.
class NetworkSection : public ListSection {
    Q_OBJECT
public:
    NetworkSection(WorkspaceModel* workspace, ServerMounts* servers, ServerPrompts* prompts, QWidget* parent = nullptr);

    // The context menu of the row at `row`; empty for Connect to Server….
    QMenu* rowMenu(int row) override;
    void activate(int row) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    enum Kind { connectRow, connectedRow, recentRow };
    void rebuild();

    WorkspaceModel* m_workspace;
    ServerMounts* m_servers;
    ServerPrompts* m_prompts;
};

}  // namespace corvane
