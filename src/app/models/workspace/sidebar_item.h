#pragma once

#include <vector>

#include <QString>
#include <QUuid>

#include "core/listing/file_item.h"

namespace corvane {

// The fixed places of the sidebar, in sidebar order.
enum class SidebarLabel { home, desktop, documents, downloads, applications };

struct SidebarItem {
    QUuid id;
    SidebarLabel label = SidebarLabel::home;
    Path url;
    QString systemImage;  // symbol name; the views map it to an icon-theme name

    bool operator==(const SidebarItem&) const = default;

    // The five places, built on first use and then fixed for the run (ids
    // included). Call on the UI thread.
    static const std::vector<SidebarItem>& defaults();
    // The places as the environment names them now: home from QDir::homePath(),
    // Desktop, Documents and Downloads from the user's folder settings (which may
    // name them differently, e.g. in another language), and the system's
    // application entries folder. Nothing is checked for existence.
    static std::vector<SidebarItem> makeDefaults();
};

// The location of one standard place, as the environment names it now.
Path standardPlace(SidebarLabel label);

}  // namespace corvane
