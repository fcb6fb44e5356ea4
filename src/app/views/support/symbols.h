#pragma once

#include <QIcon>
#include <QString>

namespace corvane {

// The design names its pictures with symbol names ("chevron.left", "house");
// on Linux they come from the freedesktop icon theme.
namespace Symbols {

// The icon-theme name for a symbol name; the symbol itself when unknown.
QString themeName(const QString& symbol);
// The theme's icon for the symbol (empty when the theme has none).
QIcon icon(const QString& symbol);

}  // namespace Symbols

}  // namespace corvane
