#pragma once

#include "app/views/commands/command_table.h"

class QMenu;
class QWidget;

namespace corvane {

// The context menu for `context`: the item menu when it names items, the
// empty-area menu otherwise, built from the command table. Build a fresh menu
// on every opening, so Paste follows the clipboard of that moment. Each entry
// runs its command with a copy of `context`. The caller owns the menu (parented
// to `parent`); delete it once closed, e.g. with WA_DeleteOnClose.
QMenu* buildContextMenu(const CommandContext& context, QWidget* parent);

// Builds the menu for `context` and shows it at `globalPos`; the menu deletes
// itself when it closes.
void popUpContextMenu(const CommandContext& context, QWidget* parent, const QPoint& globalPos);

}  // namespace corvane
