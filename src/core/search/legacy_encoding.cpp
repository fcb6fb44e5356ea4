/*
 * Converts text between UTF-8 and Shift_JIS or EUC-JP through iconv, and guesses which of the
 * three a byte string is in. Every path runs through convert, which either fails at the first byte
 * that does not convert or puts a replacement in its place and goes on. fromUtf8 and
 * likelyEncoding use the failing form, while toUtf8 uses the replacing one with the UTF-8 bytes of
 * U+FFFD.
 */
#include "core/search/legacy_encoding.h"

#include <iconv.h>

#include <cerrno>

namespace corvane {

namespace {

const char* iconvName(LegacyEncoding encoding)
{
    switch (encoding) {
    case LegacyEncoding::shiftJis:
        return "SHIFT_JIS";
    case LegacyEncoding::eucJp:
        return "EUC-JP";
    case LegacyEncoding::utf8:
        break;
    }
    return "UTF-8";
}

// Converts `text`; `replacement` stands for each byte that does not convert,
// or, when empty, such a byte fails the conversion.
std::optional<std::string> convert(std::string_view text, const char* from, const char* to,
                                   std::string_view replacement)
{
    // A new descriptor for each call, closed before returning; an encoding iconv does not know
    // gives nothing.
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out;
    out.reserve(text.size() * 2);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[512];
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // Output goes through a 512-byte buffer that is appended after every call; E2BIG only
        // means it filled up, so the loop goes on. Any other error skips one input byte, writing
        // the replacement for it, or stops when there is none.
        const std::size_t rc = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        if (replacement.empty()) {
            ok = false;
            break;
        }
        out += replacement;
        ++in;
        --inLeft;
    }
    ::iconv_close(cd);
    if (!ok)
        return std::nullopt;
    return out;
}

// U+0080 to U+009F are written in UTF-8 as 0xC2 followed by 0x80 to 0x9F, hence the test on the
// second byte.
bool hasC1Controls(std::string_view utf8)
{
    for (std::size_t i = 0; i + 1 < utf8.size(); ++i) {
        if (utf8[i] == '\xc2' && static_cast<unsigned char>(utf8[i + 1]) < 0xa0)
            return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> fromUtf8(std::string_view text, LegacyEncoding encoding)
{
    if (encoding == LegacyEncoding::utf8)
        return std::string(text);
    return convert(text, "UTF-8", iconvName(encoding), {});
}

LegacyEncoding likelyEncoding(std::string_view text)
{
    // A strict UTF-8 to UTF-8 conversion only checks validity; empty text counts as UTF-8.
    if (convert(text, "UTF-8", "UTF-8", {}))
        return LegacyEncoding::utf8;
    for (LegacyEncoding encoding : {LegacyEncoding::eucJp, LegacyEncoding::shiftJis}) {
        const std::optional<std::string> converted = convert(text, iconvName(encoding), "UTF-8", {});
        // iconv's EUC-JP passes bytes 0x80 to 0x9f through as C1 controls,
        // which no text holds: such bytes are Shift_JIS lead bytes.
        if (converted && !hasC1Controls(*converted))
            return encoding;
    }
    return LegacyEncoding::utf8;
}

std::string toUtf8(std::string_view text, LegacyEncoding encoding)
{
    if (encoding == LegacyEncoding::utf8)
        return std::string(text);
    return convert(text, iconvName(encoding), "UTF-8", "\xef\xbf\xbd").value_or(std::string());
}

}  // namespace corvane
