#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "core/listing/file_item.h"

namespace corvane {

// Hand-offs to the desktop environment. Each returns as soon as the request
// is passed on; call them from the UI thread (reveal finishes its D-Bus
// request in the event loop).
namespace SystemHandoff {

// Shows the items selected together in the desktop's file manager (D-Bus
// org.freedesktop.FileManager1.ShowItems). When no file manager answers, the
// items' folders are opened with the default handler instead.
void revealInFileManager(const std::vector<Path>& urls);

// Starts a terminal in `folder`, detached: $TERMINAL, then
// x-terminal-emulator, then the first installed of a fixed list of common
// terminals. Returns nothing once one has started, otherwise the text to show
// the user (no terminal found, or why the one found could not start).
std::optional<QString> openInTerminal(const Path& folder);

}  // namespace SystemHandoff

}  // namespace corvane
