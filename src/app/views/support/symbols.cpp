/*
 * Maps the design's symbol names to freedesktop icon-theme names and loads the matching icon,
 * trying fallbacks in order. themeName looks the symbol up in a fixed table and passes unknown
 * names through unchanged. icon first asks the theme for that name, then for its "-symbolic"
 * variant repainted in a light colour, then for a plain folder when the name starts with
 * "folder-", then for "bookmark-new" for the star. The result is still a null icon when the theme
 * has none of these.
 */
#include "app/views/support/symbols.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace corvane {

QString Symbols::themeName(const QString& symbol)
{
    // The table is built once, on the first call, as a function-local static. Several symbols
    // share one theme name, so the mapping cannot be reversed: "folder" and "folder.fill" both
    // give "folder", and "pin" and "pin.fill" both give "view-pin".
    static const QHash<QString, QString> names = {
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("chevron.up"), QStringLiteral("go-up")},
        {QStringLiteral("house"), QStringLiteral("user-home")},
        {QStringLiteral("menubar.dock.rectangle"), QStringLiteral("user-desktop")},
        {QStringLiteral("doc"), QStringLiteral("folder-documents")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("folder-download")},
        {QStringLiteral("app"), QStringLiteral("applications-other")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-new")},
        {QStringLiteral("doc.badge.plus"), QStringLiteral("document-new")},
        {QStringLiteral("star"), QStringLiteral("starred")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("pin"), QStringLiteral("view-pin")},
        {QStringLiteral("pin.fill"), QStringLiteral("view-pin")},
        {QStringLiteral("trash"), QStringLiteral("user-trash")},
        {QStringLiteral("eye"), QStringLiteral("view-visible")},
        {QStringLiteral("eye.slash"), QStringLiteral("view-hidden")},
        {QStringLiteral("list.bullet"), QStringLiteral("view-list-details")},
        {QStringLiteral("sidebar.right"), QStringLiteral("view-split-left-right")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("edit-clear")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("terminal"), QStringLiteral("utilities-terminal")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo")},
    };
    // An unknown symbol is looked up under its own name, so "gear" goes to the theme as "gear".
    return names.value(symbol, symbol);
}

namespace {

// Symbolic icons are drawn dark for light backgrounds; on our dark palette
// they are repainted in the light foreground colour.
QIcon lightened(const QIcon& symbolic)
{
    QIcon result;
    // Renders five sizes at two device-pixel ratios, up to ten pixmaps. The resulting icon picks
    // the nearest of them when asked for any other size.
    for (int size : {16, 22, 24, 32, 48}) {
        for (qreal ratio : {1.0, 2.0}) {
            // The theme may hand back a pixmap smaller than the one asked for, or a null one; null
            // ones are skipped.
            QPixmap pixmap = symbolic.pixmap(QSize(size, size), ratio);
            if (pixmap.isNull())
                continue;
            QPainter painter(&pixmap);
            // SourceIn keeps each pixel's alpha from the pixmap and takes the colour from the
            // fill, so the glyph keeps its shape and only changes colour.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(QRect(QPoint(), pixmap.size()), QColor(217, 217, 219));
            // The painter must be ended before the pixmap is copied into the icon, so the copy
            // holds the finished painting.
            painter.end();
            result.addPixmap(pixmap);
        }
    }
    // If no size rendered, the result is null, and icon() goes on to its folder and star
    // fallbacks.
    return result;
}

}  // namespace

QIcon Symbols::icon(const QString& symbol)
{
    const QString name = themeName(symbol);
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull()) {
        // Only tried when the plain name is missing; for "chevron.left" that is "go-previous"
        // first, then "go-previous-symbolic".
        const QIcon symbolic = QIcon::fromTheme(name + QLatin1String("-symbolic"));
        if (!symbolic.isNull())
            icon = lightened(symbolic);
    }
    // Some themes lack the special folders' icons; a plain folder reads well enough.
    if (icon.isNull() && name.startsWith(QLatin1String("folder-")))
        icon = QIcon::fromTheme(QStringLiteral("folder"));
    // Compares the symbol, not the theme name. "star" maps to "starred", so "bookmark-new" is
    // tried only after "starred" and "starred-symbolic" both fail.
    if (icon.isNull() && symbol == QLatin1String("star"))
        icon = QIcon::fromTheme(QStringLiteral("bookmark-new"));
    return icon;
}

}  // namespace corvane
