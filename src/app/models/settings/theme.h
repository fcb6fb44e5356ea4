#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

namespace corvane {

// The interface's colour palette. There is one, dark; views read its colours
// where they paint their own (the active pane tint, dividers), and the rest of
// the interface gets it through the application palette (palette()) and a small
// style sheet (styleSheet()), both applied by applyDarkTheme() in the views.
struct Theme {
    QColor background;
    QColor secondaryBackground;
    QColor foreground;
    QColor secondaryForeground;
    QColor accent;
    QColor divider;
    QColor activePaneTint;  // white at 4 %, laid over the active pane
    QColor selection;       // the accent at 25 %, under selected rows

    // Built once, on first use; thread-safe.
    static const Theme& standardDark();

    // A palette for the Fusion style with these colours in every role.
    QPalette palette() const;

    // Rules for what the palette cannot reach: splitter handles drawn as
    // dividers. Kept small: every rule makes Qt route painting through its
    // style-sheet machinery.
    QString styleSheet() const;
};

}  // namespace corvane
