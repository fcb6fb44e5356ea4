/*
 * Shows the Network sidebar rows built from ServerMounts: a fixed Connect row, one row per
 * connected server, then recent addresses not covered by a connected one. Each row stores its kind
 * and URI in item data roles, which activate and rowMenu read back to choose between ServerPrompts
 * and ServerMounts calls. Rows are rebuilt wholesale on either model signal and on a language
 * change, so a row index is only meaningful until the next rebuild.
 */
#include "app/views/sidebar/network_section.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

#include "app/models/gio/server_mounts.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/settings/theme.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/workspace_model.h"
#include "app/views/sheets/servers/server_prompts.h"
#include "app/views/support/symbol_icon.h"

namespace corvane {

namespace {

// Item data roles: the row's Kind and its URI, which is empty for the Connect row.
constexpr int kindRole = Qt::UserRole;
constexpr int uriRole = Qt::UserRole + 1;

// Icons are tinted with the dark theme's foreground colour.
QIcon symbol(const QString& name) { return SymbolIcon::icon(name, Theme::standardDark().foreground); }

}  // namespace

NetworkSection::NetworkSection(WorkspaceModel* workspace, ServerMounts* servers, ServerPrompts* prompts, QWidget* parent)
    : ListSection(parent), m_workspace(workspace), m_servers(servers), m_prompts(prompts)
{
    connect(m_servers, &ServerMounts::serversChanged, this, &NetworkSection::rebuild);
    connect(m_servers, &ServerMounts::recentServersChanged, this, &NetworkSection::rebuild);
    // Fills the rows once, since the signals only report later changes.
    rebuild();
}

void NetworkSection::activate(int row)
{
    QListWidgetItem* item = list()->item(row);
    // Every kind acts on the active tab, so without one no row does anything.
    TabModel* tab = m_workspace->activePane()->activeTab();
    if (item == nullptr || tab == nullptr)
        return;
    const QString uri = item->data(uriRole).toString();
    switch (item->data(kindRole).toInt()) {
    case connectRow:
        m_prompts->connectToServer(tab);
        break;
    case connectedRow:
    case recentRow:
        // A connected server is opened the same way: GIO answers at once.
        m_prompts->openUri(uri, tab);
        break;
    }
}

QMenu* NetworkSection::rowMenu(int row)
{
    auto* menu = new QMenu(this);
    QListWidgetItem* item = list()->item(row);
    if (item == nullptr)
        return menu;
    const Localization tr = currentLocalization();
    // The URI is captured by value, so the action still names its server after the rows are
    // rebuilt.
    const QString uri = item->data(uriRole).toString();
    // The Connect row and a missing item get no action; the menu stays empty and the base class
    // deletes it unshown.
    if (item->data(kindRole).toInt() == connectedRow) {
        QAction* unmount = menu->addAction(symbol(QStringLiteral("eject")), tr.text(L10nKey::unmount));
        // The connection is tied to m_servers, so it ends if that model is destroyed.
        connect(unmount, &QAction::triggered, m_servers, [this, uri] { m_servers->unmount(uri); });
    } else if (item->data(kindRole).toInt() == recentRow) {
        QAction* forget = menu->addAction(tr.text(L10nKey::forgetServer));
        connect(forget, &QAction::triggered, m_servers, [this, uri] { m_servers->forgetRecent(uri); });
    }
    return menu;
}

void NetworkSection::rebuild()
{
    const Localization tr = currentLocalization();
    list()->clear();
    auto add = [this](const QIcon& icon, const QString& text, Kind kind, const QString& uri) {
        auto* row = new QListWidgetItem(icon, text, list());
        row->setData(kindRole, kind);
        row->setData(uriRole, uri);
        row->setToolTip(uri);
    };
    add(symbol(QStringLiteral("plus")), tr.text(L10nKey::connectToServer), connectRow, QString());
    // Roots of the connected servers, used below to hide recent addresses they already cover.
    QStringList connectedUris;
    for (const ConnectedServer& server : m_servers->servers()) {
        add(symbol(QStringLiteral("network")), server.name, connectedRow, server.uri);
        connectedUris << server.uri;
    }
    for (const QString& uri : m_servers->recentServers()) {
        const bool connected = std::any_of(connectedUris.begin(), connectedUris.end(),
                                           [&uri](const QString& root) { return uri.startsWith(root); });
        if (!connected)
            add(symbol(QStringLiteral("clock")), uri, recentRow, uri);
    }
    title()->setText(tr.text(L10nKey::sidebarNetwork));
    list()->setAccessibleName(tr.text(L10nKey::sidebarNetwork));
    // The height fits every row without scrolling, taking row 0's height for each: three rows of
    // 24 pixels give 24 × 3 + 4 = 76.
    list()->setFixedHeight(list()->sizeHintForRow(0) * list()->count() + 4);
}

void NetworkSection::changeEvent(QEvent* event)
{
    // Row texts are localized, so the whole list is rebuilt rather than relabelled.
    if (event->type() == QEvent::LanguageChange)
        rebuild();
    QWidget::changeEvent(event);
}

}  // namespace corvane
