/*
 * Defines the single dark theme and turns its colours into a Fusion application palette and a
 * one-rule style sheet for splitter handles.
 */
#include "app/models/settings/theme.h"

namespace corvane {

const Theme& Theme::standardDark()
{
    // A function-local static is built once, on the first call, with thread-safe initialisation;
    // the designated initialisers must follow the fields' declaration order.
    static const Theme theme{
        .background = QColor::fromRgbF(0.12f, 0.12f, 0.13f),
        .secondaryBackground = QColor::fromRgbF(0.16f, 0.16f, 0.17f),
        .foreground = QColor::fromRgbF(0.85f, 0.85f, 0.86f),
        .secondaryForeground = QColor::fromRgbF(0.55f, 0.56f, 0.58f),
        .accent = QColor::fromRgbF(0.48f, 0.64f, 0.97f),
        .divider = QColor::fromRgbF(0.24f, 0.24f, 0.26f),
        .activePaneTint = QColor::fromRgbF(1, 1, 1, 0.04f),
        .selection = QColor::fromRgbF(0.48f, 0.64f, 0.97f, 0.25f),
    };
    return theme;
}

QPalette Theme::palette() const
{
    QPalette p(foreground, background);  // button text, window; derives the shades
    // These explicit roles override the shades the constructor derived from the two colours.
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, foreground);
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::AlternateBase, secondaryBackground);
    p.setColor(QPalette::Text, foreground);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Button, secondaryBackground);
    p.setColor(QPalette::ButtonText, foreground);
    p.setColor(QPalette::PlaceholderText, secondaryForeground);
    p.setColor(QPalette::ToolTipBase, secondaryBackground);
    p.setColor(QPalette::ToolTipText, foreground);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::LinkVisited, accent);
    // The selection colour is translucent, so the row's own text colour stays.
    p.setColor(QPalette::Highlight, selection);
    p.setColor(QPalette::HighlightedText, foreground);
    // Fusion draws frames and separators from these.
    p.setColor(QPalette::Light, divider.lighter(130));
    p.setColor(QPalette::Midlight, divider.lighter(115));
    p.setColor(QPalette::Mid, divider);
    p.setColor(QPalette::Dark, divider.darker(130));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    // Only the Disabled group of the three text roles is changed, so disabled labels, edits and
    // buttons are dimmed to the secondary foreground.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, secondaryForeground);
    }
    return p;
}

QString Theme::styleSheet() const
{
    // HexRgb writes "#rrggbb" and drops any alpha.
    return QStringLiteral("QSplitter::handle { background-color: %1; }").arg(divider.name(QColor::HexRgb));
}

}  // namespace corvane
