/*
 * Resolves the app's symbol names to freedesktop theme icons and recolours them with one tint. A
 * static table lists, per symbol, the theme names to try in order and a text glyph; themeNames
 * expands these with symbolic variants, icon picks the first the theme has, wraps it in a tinting
 * engine and caches the result per symbol and tint, and apply falls back to the glyph as button
 * text when no icon was found.
 */
#include "app/views/support/symbol_icon.h"

#include <QAbstractButton>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace corvane {

namespace {

// symbol is the app's name, glyph the text fallback, names the theme names in order of preference.
struct SymbolEntry {
    const char* symbol;
    const char* glyph;
    std::initializer_list<const char*> names;
};

// The theme names for each symbol, most fitting first, because the installed
// themes disagree: one names a filter "view-filter", another only has a
// search glass.
const SymbolEntry symbolTable[] = {
    {"chevron.left", "‹", {"go-previous"}},
    {"chevron.right", "›", {"go-next"}},
    {"chevron.up", "˄", {"go-up"}},
    {"plus", "+", {"list-add", "tab-new"}},
    {"xmark", "×", {"window-close", "tab-close"}},
    {"line.3.horizontal.decrease.circle", "≡", {"view-filter", "edit-find"}},
    {"eye", "◉", {"view-visible", "view-reveal"}},
    {"eye.slash", "◌", {"view-hidden", "view-conceal"}},
    {"folder.badge.plus", "⊞", {"folder-new"}},
    {"doc.badge.plus", "⊕", {"document-new"}},
    {"rectangle.split.3x1", "▥", {"view-file-columns", "view-dual", "view-column"}},
    {"list.bullet", "☰", {"view-list-details", "view-list"}},
    {"square.grid.2x2", "▦", {"view-list-icons", "view-grid"}},
    {"terminal", ">_", {"utilities-terminal", "terminal"}},
    {"character.cursor.ibeam", "I", {"insert-text", "edit-rename", "document-edit"}},
    {"house", "⌂", {"user-home", "go-home"}},
    {"menubar.dock.rectangle", "▭", {"user-desktop"}},
    {"doc", "▤", {"folder-documents", "text-x-generic"}},
    {"arrow.down.circle", "↓", {"folder-download", "emblem-downloads"}},
    {"app", "▦", {"applications-other", "application-x-executable"}},
    {"star", "★", {"starred", "bookmark-new"}},
    {"pin", "⚲", {"view-pin", "pin"}},
    {"pin.fill", "⚲", {"view-pin", "pin"}},
    {"trash", "🗑", {"user-trash"}},
    {"trash.full", "🗑", {"user-trash-full", "user-trash"}},
    {"sidebar.right", "◨", {"view-split-left-right", "view-dual"}},
    {"arrow.uturn.backward", "↶", {"edit-undo"}},
    {"eject", "⏏", {"media-eject"}},
    {"network", "⇆", {"network-server", "network-workgroup"}},
    {"clock", "◷", {"document-open-recent"}},
    {"externaldrive", "⛁", {"drive-removable-media", "drive-harddisk"}},
    {"internaldrive", "⛁", {"drive-harddisk"}},
};

// Linear search by exact name; nullptr for a symbol not in the table.
const SymbolEntry* find(const QString& symbol)
{
    for (const SymbolEntry& entry : symbolTable)
        if (symbol == QLatin1String(entry.symbol))
            return &entry;
    return nullptr;
}

// Paints the source icon and then fills its opaque pixels with the tint. The
// pixmap is asked of the source at the requested scale, so a 2x screen gets a
// 2x drawing, not an enlarged 1x one.
class TintedIconEngine : public QIconEngine {
public:
    TintedIconEngine(QIcon source, QColor tint) : m_source(std::move(source)), m_tint(std::move(tint)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The device's pixel ratio picks the source resolution; a painter without a device draws
        // at 1x.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // Plain pixmap requests are answered at scale 1.
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The source is always asked in Normal mode; the disabled look comes only from the tint's
        // alpha below.
        QPixmap pixmap = m_source.pixmap(size, scale, QIcon::Normal, state);
        if (pixmap.isNull())
            return pixmap;
        QColor colour = m_tint;
        // Disabled icons keep 35% of the tint's alpha: a fully opaque tint becomes 0.35.
        if (mode == QIcon::Disabled)
            colour.setAlphaF(colour.alphaF() * 0.35);
        QPainter painter(&pixmap);
        // SourceIn keeps each pixel's alpha and replaces its colour, so the shape survives in a
        // single colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(QPoint(0, 0), pixmap.size()), colour);
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_source.actualSize(size, mode, state);
    }

    // The copy is built from the same source icon and tint.
    QIconEngine* clone() const override { return new TintedIconEngine(m_source, m_tint); }
    QString key() const override { return QStringLiteral("corvane-tinted"); }
    // The icon counts as null exactly when the source is.
    bool isNull() override { return m_source.isNull(); }

private:
    QIcon m_source;
    QColor m_tint;
};

}  // namespace

QStringList SymbolIcon::themeNames(const QString& symbol)
{
    QStringList bases;
    // A name listed twice is kept once.
    if (const SymbolEntry* entry = find(symbol))
        for (const char* name : entry->names)
            if (!bases.contains(QLatin1String(name)))
                bases << QString::fromLatin1(name);
    // Symbolic (one-colour) variants first: tinting a full-colour icon leaves
    // a solid blot.
    QStringList names;
    // For "plus" the result is list-add-symbolic, tab-new-symbolic, list-add, tab-new.
    for (const QString& name : bases)
        names << name + QStringLiteral("-symbolic");
    return names + bases;
}

QIcon SymbolIcon::icon(const QString& symbol, const QColor& tint)
{
    // Buttons change symbol on every toggle; look each one up in the theme once.
    static QHash<QString, QIcon> cache;
    // The key joins the symbol and the tint as ARGB hex, so one symbol in two colours is cached
    // twice.
    const QString key = symbol + QLatin1Char('/') + tint.name(QColor::HexArgb);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // Stays null when no name is in the theme; a null result is cached like any other.
    QIcon result;
    for (const QString& name : themeNames(symbol)) {
        if (QIcon::hasThemeIcon(name)) {
            // The engine is handed to QIcon, which owns it from here on.
            result = QIcon(new TintedIconEngine(QIcon::fromTheme(name), tint));
            break;
        }
    }
    cache.insert(key, result);
    return result;
}

QString SymbolIcon::glyph(const QString& symbol)
{
    const SymbolEntry* entry = find(symbol);
    // Empty for an unknown symbol.
    return entry ? QString::fromUtf8(entry->glyph) : QString();
}

void SymbolIcon::apply(QAbstractButton* button, const QString& symbol, const QColor& tint)
{
    const QIcon themed = icon(symbol, tint);
    button->setIcon(themed);
    // The text is cleared when an icon is present, so a button switching symbols never shows both;
    // an unknown symbol with no icon leaves the text empty.
    button->setText(themed.isNull() ? glyph(symbol) : QString());
}

}  // namespace corvane
