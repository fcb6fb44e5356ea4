#pragma once

#include "app/views/commands/command_table.h"

class QIcon;
class QMenu;

namespace corvane {

struct DesktopApp;

// The application's icon from its entry: a theme name or a file.
QIcon appIcon(const DesktopApp& app);

// Fills the item menu's "Open With" submenu for the context's files: the
// default application first, then the others registered for their type,
// then "Other Application…" (the chooser).
void fillOpenWithMenu(QMenu* menu, const CommandContext& context);

}  // namespace corvane
