#pragma once

#include "app/views/sidebar/list_section.h"

namespace corvane {

class VolumeMonitor;
class WorkspaceModel;

// The sidebar's Devices section: the volumes GIO knows, mounted or not, with
// their labels and icons. Opening one mounts it when needed and shows its
// folder in the active tab; its menu offers Unmount, Eject and Safely Remove
// where the device allows them. Rows follow the monitor live. UI thread
// only; the models must outlive the view.
class DevicesSection : public ListSection {
    Q_OBJECT
public:
    DevicesSection(WorkspaceModel* workspace, VolumeMonitor* devices, QWidget* parent = nullptr);

    QMenu* rowMenu(int row) override;
    void activate(int row) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    WorkspaceModel* m_workspace;
    VolumeMonitor* m_devices;
};

}  // namespace corvane
