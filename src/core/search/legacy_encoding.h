#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The encodings text is searched in besides UTF-8: the two Japanese ones
// older files still use.
enum class LegacyEncoding { utf8, shiftJis, eucJp };

// UTF-8 text in `encoding` (through iconv), or nothing when a character has
// no form there.
std::optional<std::string> fromUtf8(std::string_view text, LegacyEncoding encoding);
// The encoding `text` reads in: UTF-8 when valid, otherwise EUC-JP or
// Shift_JIS when it converts whole from that (EUC-JP first: its bytes also
// read as Shift_JIS half-width katakana), otherwise UTF-8 all the same.
LegacyEncoding likelyEncoding(std::string_view text);
// Text in `encoding` as UTF-8; a byte that does not decode becomes U+FFFD.
std::string toUtf8(std::string_view text, LegacyEncoding encoding);

}  // namespace corvane
