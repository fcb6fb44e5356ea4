#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QAbstractButton;

namespace corvane {

// The designed symbols ("chevron.left", "folder.badge.plus", ...) drawn from
// the freedesktop icon theme, tinted with one colour so that the themes' dark
// symbolic icons stay visible on the dark palette. The icon is drawn at the
// device pixel ratio it is asked for, so it stays sharp at any scale.
namespace SymbolIcon {

// The theme names tried for `symbol`, in order; empty for an unknown symbol.
QStringList themeNames(const QString& symbol);

// The tinted icon; a null icon when the theme has none of the names (tests
// under the offscreen platform, a machine without icon themes).
QIcon icon(const QString& symbol, const QColor& tint);

// A short text standing in for the symbol where the theme has no icon.
QString glyph(const QString& symbol);

// Puts the symbol on a button: the icon, or the glyph as its text when the
// theme has no icon.
void apply(QAbstractButton* button, const QString& symbol, const QColor& tint);

}  // namespace SymbolIcon

}  // namespace corvane
