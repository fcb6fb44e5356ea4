/*
 * Lists the volume monitor's devices as rows of a sidebar section, each row carrying the device id
 * under idRole. rebuild recreates every row on devicesChanged and on a language change. Activating
 * a row opens the device in the active tab; the row menu offers unmount, eject and safe removal as
 * the device's flags allow. The menu actions capture the id, not the row, so they reach the device
 * the row was built for.
 */
#include "app/views/sidebar/devices_section.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

#include "app/models/gio/volume_monitor.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/settings/theme.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/support/symbol_icon.h"

namespace corvane {

namespace {

constexpr int idRole = Qt::UserRole;

// The theme's icon for the device when it has one, otherwise the generic drive symbol.
QIcon deviceIcon(const Device& device)
{
    const QIcon themed = QIcon::fromTheme(device.iconName);
    if (!themed.isNull())
        return themed;
    return SymbolIcon::icon(QStringLiteral("externaldrive"), Theme::standardDark().foreground);
}

}  // namespace

DevicesSection::DevicesSection(WorkspaceModel* workspace, VolumeMonitor* devices, QWidget* parent)
    : ListSection(parent), m_workspace(workspace), m_devices(devices)
{
    connect(m_devices, &VolumeMonitor::devicesChanged, this, &DevicesSection::rebuild);
    rebuild();
}

// An empty row or a missing active tab does nothing; the callback navigates that same tab to the
// folder the monitor hands back.
void DevicesSection::activate(int row)
{
    QListWidgetItem* item = list()->item(row);
    TabModel* tab = m_workspace->activePane()->activeTab();
    if (item == nullptr || tab == nullptr)
        return;
    m_devices->open(item->data(idRole).toString(), tab, [tab](const Path& folder) { tab->navigate(folder); });
}

// Always returns a menu owned by the section, empty when the row is gone or its device has left
// the monitor's list.
QMenu* DevicesSection::rowMenu(int row)
{
    auto* menu = new QMenu(this);
    QListWidgetItem* item = list()->item(row);
    if (item == nullptr)
        return menu;
    const QString id = item->data(idRole).toString();
    const auto& devices = m_devices->devices();
    const auto device = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.id == id; });
    if (device == devices.end())
        return menu;
    const Localization tr = currentLocalization();
    const QIcon eject = SymbolIcon::icon(QStringLiteral("eject"), Theme::standardDark().foreground);
    // Unmount is offered only for a device with a mount path that can be unmounted.
    if (!device->mountPath.empty() && device->canUnmount)
        connect(menu->addAction(eject, tr.text(L10nKey::unmount)), &QAction::triggered, m_devices,
                [this, id] { m_devices->unmount(id); });
    if (device->canEject)
        connect(menu->addAction(tr.text(L10nKey::eject)), &QAction::triggered, m_devices,
                [this, id] { m_devices->eject(id); });
    if (device->canSafelyRemove)
        connect(menu->addAction(tr.text(L10nKey::safelyRemove)), &QAction::triggered, m_devices,
                [this, id] { m_devices->safelyRemove(id); });
    return menu;
}

void DevicesSection::rebuild()
{
    const Localization tr = currentLocalization();
    list()->clear();
    for (const Device& device : m_devices->devices()) {
        auto* row = new QListWidgetItem(deviceIcon(device), device.name, list());
        row->setData(idRole, device.id);
        // The tooltip shows the mount path, or the name if the device isn't mounted.
        row->setToolTip(device.mountPath.empty() ? device.name : displayPath(device.mountPath));
    }
    title()->setText(tr.text(L10nKey::sidebarDevices));
    list()->setAccessibleName(tr.text(L10nKey::sidebarDevices));
    // An empty section says nothing: it is hidden until a device appears.
    setVisible(list()->count() > 0);
    // The list is sized to its rows: 3 devices with 22-pixel rows give 70; std::max keeps a row
    // height of at least 1, and an empty list gets 4 while hidden.
    list()->setFixedHeight(std::max(1, list()->sizeHintForRow(0)) * list()->count() + 4);
}

void DevicesSection::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        rebuild();
    QWidget::changeEvent(event);
}

}  // namespace corvane
