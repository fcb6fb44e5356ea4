/*
 * Turns file names, which are raw bytes, into text for showing or editing, with characters that
 * would otherwise be invisible made visible. plainName decodes the bytes as UTF-8 and keeps a
 * leading byte order mark. render then walks the code points, swapping control characters for
 * Control Pictures symbols and hidden ones for <U+XXXX> escapes; in shown form it also marks
 * blanks at the edges. When a kept character is right-to-left, isolated wraps the shown result in
 * isolate marks. Paths render one segment at a time, split at slashes.
 */
#include "core/text/display_name.h"

#include <QStringDecoder>

namespace corvane {

namespace {

enum class Form { shown, editing };

constexpr char16_t leftToRightIsolate = 0x2066;
constexpr char16_t popDirectionalIsolate = 0x2069;
constexpr char16_t openBox = 0x2423;  // "␣", a visible space
constexpr char32_t zeroWidthNonJoiner = 0x200C;
constexpr char32_t zeroWidthJoiner = 0x200D;

QString escaped(char32_t c)
{
    // Upper-case hex, padded to at least four digits: 0x200B gives "<U+200B>", 0x1D173 gives
    // "<U+1D173>".
    return QStringLiteral("<U+%1>").arg(QString::number(static_cast<uint>(c), 16).toUpper(), 4, QLatin1Char('0'));
}

// Characters that draw nothing although they are not formatting characters.
bool isBlankFiller(char32_t c)
{
    return c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || c == 0x3164 || c == 0xFFA0
        || (c >= 0x180B && c <= 0x180F);
}

bool isHidden(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return isBlankFiller(c);
    }
}

// Scripts whose shaping depends on joiners, and the emoji that ZWJ sequences
// join (with the variation selector that often precedes the joiner).
bool shapesWithJoiners(char32_t c)
{
    return (c >= 0x0600 && c <= 0x0DFF) || (c >= 0x1000 && c <= 0x109F) || (c >= 0x1780 && c <= 0x18AF)
        || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE) || (c >= 0x2600 && c <= 0x27BF)
        || c == 0xFE0F || (c >= 0x1F000 && c <= 0x1FAFF);
}

bool isRightToLeft(char32_t c)
{
    const QChar::Direction direction = QChar::direction(c);
    return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN;
}

bool isEdgeBlank(QChar c)
{
    return c.category() == QChar::Separator_Space;
}

char32_t codePointAt(const QString& text, qsizetype i, qsizetype* units)
{
    const char16_t high = text[i].unicode();
    if (QChar::isHighSurrogate(high) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(high, text[i + 1].unicode());
    }
    *units = 1;
    return high;
}

// What code point `c` at `i` shows as; empty to show it as it is.
QString replacement(const QString& text, qsizetype i, qsizetype units, char32_t c, char32_t previous, bool edge)
{
    // C0 controls map to the Control Pictures block: 0x0A gives U+240A. DEL has its own picture at
    // U+2421.
    if (c < 0x20)
        return QString(QChar(static_cast<char16_t>(0x2400 + c)));
    if (c == 0x7F)
        return QString(QChar(char16_t(0x2421)));
    // Edge code points are all space separators: a plain space becomes the open box, any other
    // becomes an escape.
    if (edge)
        return c == U' ' ? QString(QChar(openBox)) : escaped(c);
    if (c < 0x80)
        return {};
    // A joiner stays only between two characters that shape with it. Between Latin letters, or at
    // the end (next is 0), it is escaped. `previous` is the raw code point, even when that code
    // point was itself replaced.
    if (c == zeroWidthJoiner || c == zeroWidthNonJoiner) {
        qsizetype nextUnits = 0;
        const char32_t next = i + units < text.size() ? codePointAt(text, i + units, &nextUnits) : 0;
        return shapesWithJoiners(previous) && shapesWithJoiners(next) ? QString() : escaped(c);
    }
    return isHidden(c) ? escaped(c) : QString();
}

// `text` with its hidden characters made visible (and, when shown, its edge
// blanks marked). Returns `text` itself when nothing changes.
QString render(const QString& text, Form form, bool* rightToLeft)
{
    // In shown form, [first, last) lies between the leading and trailing blanks: "  a " gives
    // first 2, last 3. An all-blank name gives first = last = size, so every code point is an
    // edge.
    const qsizetype size = text.size();
    qsizetype first = 0;
    qsizetype last = size;
    if (form == Form::shown) {
        while (first < size && isEdgeBlank(text[first]))
            ++first;
        while (last > first && isEdgeBlank(text[last - 1]))
            --last;
    }
    QString out;
    bool changed = false;
    char32_t previous = 0;
    for (qsizetype i = 0; i < size;) {
        qsizetype units = 1;
        const char32_t c = codePointAt(text, i, &units);
        const QString shown = replacement(text, i, units, c, previous, i < first || i >= last);
        // The output is built only once the first replacement appears: the untouched prefix is
        // copied then, and every later code point is appended.
        if (!shown.isEmpty() && !changed) {
            changed = true;
            out.reserve(size + 16);
            out.append(QStringView(text).first(i));
        }
        if (!shown.isEmpty())
            out.append(shown);
        else if (changed)
            out.append(QStringView(text).sliced(i, units));
        // Only characters kept as they are can turn on right-to-left; escapes show as ASCII.
        if (shown.isEmpty() && c >= 0x80 && isRightToLeft(c))
            *rightToLeft = true;
        previous = c;
        i += units;
    }
    return changed ? out : text;
}

QString isolated(QString text, bool rightToLeft)
{
    if (!rightToLeft)
        return text;
    // Inside the isolate the name is laid out on its own, and it does not reorder the text around
    // it.
    text.prepend(QChar(leftToRightIsolate));
    text.append(QChar(popDirectionalIsolate));
    return text;
}

}  // namespace

QString plainName(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // fromUtf8 drops a leading byte order mark, which is part of the name.
    if (view.startsWith("\xEF\xBB\xBF")) {
        // ConvertInitialBom keeps the mark as U+FEFF, a format character that render then escapes.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(view);
    }
    return QString::fromUtf8(view);
}

QString displayText(const QString& text)
{
    bool rightToLeft = false;
    QString shown = render(text, Form::shown, &rightToLeft);
    return isolated(std::move(shown), rightToLeft);
}

QString displayName(std::string_view bytes)
{
    return displayText(plainName(bytes));
}

QString displayPath(const std::filesystem::path& path)
{
    const QString text = plainName(path.native());
    bool rightToLeft = false;
    QString shown;
    shown.reserve(text.size());
    qsizetype start = 0;
    for (;;) {
        // rightToLeft gathers over all segments, so the whole path is isolated once and not each
        // segment.
        const qsizetype slash = text.indexOf(QLatin1Char('/'), start);
        const qsizetype end = slash < 0 ? text.size() : slash;
        shown.append(render(text.sliced(start, end - start), Form::shown, &rightToLeft));
        if (slash < 0)
            break;
        shown.append(QLatin1Char('/'));
        start = slash + 1;
    }
    return isolated(std::move(shown), rightToLeft);
}

QString editableName(std::string_view bytes)
{
    bool rightToLeft = false;
    // Editing form marks no edge blanks and adds no isolate marks, but hidden characters are still
    // escaped.
    return render(plainName(bytes), Form::editing, &rightToLeft);
}

QString editablePath(const std::filesystem::path& path)
{
    // The native path bytes, slashes included, are treated as a single name.
    return editableName(path.native());
}

}  // namespace corvane
