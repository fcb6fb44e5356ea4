/*
 * Tests how raw file-name bytes become text to show and to edit. `plainName` only decodes: invalid
 * UTF-8 becomes U+FFFD and everything else is kept. The display calls then mark hidden characters
 * as "<U+XXXX>", turn control characters into their picture symbols, and turn leading and trailing
 * spaces into open boxes. They also wrap right-to-left text in an isolate. The editing calls keep
 * spaces and add no isolate, but still mark hidden and control characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/text/display_name.h"

namespace corvane {

using namespace Qt::Literals::StringLiterals;

namespace {

// The isolate marks that wrap a right-to-left name, kept as constants so expected strings can be
// built by concatenation.
const QString lri = QStringLiteral("\u2066");
const QString pdi = QStringLiteral("\u2069");

// One name as raw bytes, with its expected display form and editing form.
struct NameCase {
    const char* label;
    std::string bytes;
    QString shown;
    QString editing;
};

}  // namespace

TEST(DisplayNameTest, HiddenCharactersShowAndRightToLeftNamesAreIsolated)
{
    // The cases that contrast the two forms are the edge spaces, the ideographic space at the end
    // and the right-to-left names: marked or isolated when shown, raw when edited. A zero-width
    // joiner inside an emoji sequence is kept, but one left at the end is marked.
    const NameCase cases[] = {
        {"plain", "notes.txt", u"notes.txt"_s, u"notes.txt"_s},
        {"accented", "caf\xc3\xa9", u"café"_s, u"café"_s},
        {"japanese", "\xe6\x97\xa5\xe6\x9c\xac.txt", u"日本.txt"_s, u"日本.txt"_s},
        {"invalid utf-8", "caf\xe9", u"caf\uFFFD"_s, u"caf\uFFFD"_s},
        {"right-to-left override", "invoice\xe2\x80\xae" "fdp.exe", u"invoice<U+202E>fdp.exe"_s,
         u"invoice<U+202E>fdp.exe"_s},
        {"isolate controls", "a\xe2\x81\xa6" "b\xe2\x81\xa9", u"a<U+2066>b<U+2069>"_s, u"a<U+2066>b<U+2069>"_s},
        {"arabic letter mark", "x\xd8\x9c", u"x<U+061C>"_s, u"x<U+061C>"_s},
        {"zero-width space", "pay\xe2\x80\x8bpal", u"pay<U+200B>pal"_s, u"pay<U+200B>pal"_s},
        {"joiner between latin letters", "rep\xe2\x80\x8c" "ort", u"rep<U+200C>ort"_s, u"rep<U+200C>ort"_s},
        {"byte order mark", "\xef\xbb\xbf" "a.txt", u"<U+FEFF>a.txt"_s, u"<U+FEFF>a.txt"_s},
        {"soft hyphen", "in\xc2\xad" "voice", u"in<U+00AD>voice"_s, u"in<U+00AD>voice"_s},
        {"tag character", "a\xf3\xa0\x81\x81", u"a<U+E0041>"_s, u"a<U+E0041>"_s},
        {"hangul filler", "\xe3\x85\xa4", u"<U+3164>"_s, u"<U+3164>"_s},
        {"carriage return", "a\rb", u"a\u240Db"_s, u"a\u240Db"_s},
        {"line feed hides the extension", "report\n.exe", u"report\u240A.exe"_s, u"report\u240A.exe"_s},
        {"tab and delete", "\ta\x7f", u"\u2409a\u2421"_s, u"\u2409a\u2421"_s},
        {"nul picture", std::string("a\0b", 3), u"a\u2400b"_s, u"a\u2400b"_s},
        {"c1 control", "a\xc2\x85", u"a<U+0085>"_s, u"a<U+0085>"_s},
        {"line separator", "a\xe2\x80\xa8", u"a<U+2028>"_s, u"a<U+2028>"_s},
        {"only spaces", "   ", u"\u2423\u2423\u2423"_s, u"   "_s},
        {"edge spaces", " a b ", u"\u2423a b\u2423"_s, u" a b "_s},
        {"ideographic space at the end", "a\xe3\x80\x80", u"a<U+3000>"_s, u"a\u3000"_s},
        {"hebrew", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d.txt", lri + u"שלום.txt"_s + pdi, u"שלום.txt"_s},
        {"arabic digits", "\xd9\xa1.pdf", lri + u"\u0661.pdf"_s + pdi, u"\u0661.pdf"_s},
        {"persian non-joiner", "\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae", lri + u"می\u200Cخ"_s + pdi, u"می\u200Cخ"_s},
        {"emoji sequence", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9", u"\U0001F468\u200D\U0001F469"_s,
         u"\U0001F468\u200D\U0001F469"_s},
        {"joiner at the end", "\xf0\x9f\x91\xa8\xe2\x80\x8d", u"\U0001F468<U+200D>"_s, u"\U0001F468<U+200D>"_s},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(displayName(c.bytes), c.shown);
        // Showing the decoded text must give the same result as showing the bytes, so the display
        // pass needs nothing the decoding lost.
        EXPECT_EQ(displayText(plainName(c.bytes)), c.shown);
        EXPECT_EQ(editableName(c.bytes), c.editing);
    }
}

// Separators stay as they are, each component is escaped like a name, and one isolate wraps the
// whole path rather than each component.
TEST(DisplayNameTest, PathsShowEachComponentAsANameInsideOneIsolate)
{
    EXPECT_EQ(displayPath("/"), u"/"_s);
    EXPECT_EQ(displayPath("/home/u/notes.txt"), u"/home/u/notes.txt"_s);
    // A component of only a space shows as an open box, because it is both a leading and a
    // trailing space.
    EXPECT_EQ(displayPath("/tmp/ /a\nb/x\xe2\x80\xae"),
              u"/tmp/\u2423/a\u240Ab/x<U+202E>"_s);
    EXPECT_EQ(displayPath("/tmp/\xd7\xa9/a.txt"), lri + u"/tmp/ש/a.txt"_s + pdi);
    // The editing form keeps the space but still shows the newline as its picture.
    EXPECT_EQ(editablePath("/tmp/ /a\nb"), u"/tmp/ /a\u240Ab"_s);
}

// No marking here: control characters, the override and a leading byte order mark all survive
// decoding.
TEST(DisplayNameTest, PlainNameIsTheDecodedBytes)
{
    EXPECT_EQ(plainName("a\rb\xe2\x80\xae.txt "), u"a\rb\u202E.txt "_s);
    EXPECT_EQ(plainName("caf\xe9"), u"caf\uFFFD"_s);
    EXPECT_EQ(plainName("\xef\xbb\xbf" "a"), u"\uFEFFa"_s) << "a leading byte order mark is kept";
}

}  // namespace corvane
