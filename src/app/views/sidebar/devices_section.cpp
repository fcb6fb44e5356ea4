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

QIcon deviceIcon(const Device& device)
{
    const QIcon themed = QIcon::fromTheme(device.iconName);
    if (!themed.isNull())
        return themed;
    return SymbolIcon::icon(QStringLiteral("externaldrive"), Theme::standardDark().foreground);
}

}  // namespace

DevicesSection::DevicesSection(WorkspaceModel* workspace, VolumeMonitor* devices, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_devices(devices), m_title(new QLabel(this)),
      m_list(new QListWidget(this))
{
    QFont font = m_title->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setBold(true);
    m_title->setFont(font);
    m_title->setForegroundRole(QPalette::PlaceholderText);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setIconSize(QSize(16, 16));
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(m_list);

    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { activate(m_list->row(item)); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { activate(m_list->row(item)); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = m_list->indexAt(pos);
        if (!index.isValid())
            return;
        QMenu* menu = rowMenu(index.row());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (menu->isEmpty())
            menu->deleteLater();
        else
            menu->popup(m_list->viewport()->mapToGlobal(pos));
    });
    connect(m_devices, &VolumeMonitor::devicesChanged, this, &DevicesSection::rebuild);
    rebuild();
}

void DevicesSection::activate(int row)
{
    QListWidgetItem* item = m_list->item(row);
    TabModel* tab = m_workspace->activePane()->activeTab();
    if (item == nullptr || tab == nullptr)
        return;
    m_devices->open(item->data(idRole).toString(), tab, [tab](const Path& folder) { tab->navigate(folder); });
}

QMenu* DevicesSection::rowMenu(int row)
{
    auto* menu = new QMenu(this);
    QListWidgetItem* item = m_list->item(row);
    if (item == nullptr)
        return menu;
    const QString id = item->data(idRole).toString();
    const auto& devices = m_devices->devices();
    const auto device = std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.id == id; });
    if (device == devices.end())
        return menu;
    const Localization tr = currentLocalization();
    const QIcon eject = SymbolIcon::icon(QStringLiteral("eject"), Theme::standardDark().foreground);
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
    m_list->clear();
    for (const Device& device : m_devices->devices()) {
        auto* row = new QListWidgetItem(deviceIcon(device), device.name, m_list);
        row->setData(idRole, device.id);
        row->setToolTip(device.mountPath.empty() ? device.name : displayPath(device.mountPath));
    }
    m_title->setText(tr.text(L10nKey::sidebarDevices));
    m_list->setAccessibleName(tr.text(L10nKey::sidebarDevices));
    // An empty section says nothing: it is hidden until a device appears.
    setVisible(m_list->count() > 0);
    m_list->setFixedHeight(std::max(1, m_list->sizeHintForRow(0)) * m_list->count() + 4);
}

void DevicesSection::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        rebuild();
    QWidget::changeEvent(event);
}

}  // namespace corvane
