#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QMenu;

namespace corvane {

class VolumeMonitor;
class WorkspaceModel;

// The sidebar's Devices section: the volumes GIO knows, mounted or not, with
// their labels and icons. Opening one mounts it when needed and shows its
// folder in the active tab; its menu offers Unmount, Eject and Safely Remove
// where the device allows them. Rows follow the monitor live. UI thread
// only; the models must outlive the view.
class DevicesSection : public QWidget {
    Q_OBJECT
public:
    DevicesSection(WorkspaceModel* workspace, VolumeMonitor* devices, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    QMenu* rowMenu(int row);
    void activate(int row);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    WorkspaceModel* m_workspace;
    VolumeMonitor* m_devices;
    QLabel* m_title;
    QListWidget* m_list;
};

}  // namespace corvane
