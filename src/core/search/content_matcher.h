#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/search/name_pattern.h"

namespace corvane {

// The line of a file where content was first found, as UTF-8 (converted when
// the file is in a Japanese legacy encoding), cut to a window around the
// match when long; the match is bytes [matchStart, matchStart + matchLength).
struct LineMatch {
    std::string line;
    std::uint32_t matchStart = 0;
    std::uint32_t matchLength = 0;
    bool operator==(const LineMatch&) const = default;
};

// Finds text in files. A literal is searched for as bytes (by the rarest of
// its bytes through memchr, then a compare); a regular expression, or a
// literal whose case does not matter, by PCRE2 with its JIT compiler, with
// "^" and "$" at every line. The text is UTF-8; when it holds anything else
// than ASCII it is also searched for as Shift_JIS and as EUC-JP, so Japanese
// files in those encodings are found too. Files are read in blocks; a file
// with a NUL byte in its first block counts as binary and is not searched. A
// match is looked for within the lines of a block, so one never spans blocks
// except inside a line longer than a block (a regular expression's match then
// may be missed at the seam).
// A regular expression's backtracking from each place it is tried is
// bounded (PCRE2's match limit, as grep -P has it): a file on which the
// bound is reached, as "(a+)+$" reaches it on a long run of "a" ended by
// "b", counts as too complex to search, neither matched nor missed. Below
// the bound such a pattern may still take minutes over a file, so the match
// itself looks at the cancel flag each time it tries a new place.
// Immutable once built: any number of threads may scan at once, each with a
// Scratch of its own.
class ContentMatcher {
public:
    enum class Syntax { literal, regex };

    // Throws std::invalid_argument with PCRE2's message when `text` is not a
    // valid regular expression.
    ContentMatcher(std::string_view text, Syntax syntax, CaseSensitivity sensitivity);
    ~ContentMatcher();
    ContentMatcher(const ContentMatcher&) = delete;
    ContentMatcher& operator=(const ContentMatcher&) = delete;

    // Per-thread buffers.
    class Scratch;
    struct ScratchDeleter {
        void operator()(Scratch* scratch) const;
    };
    using ScratchPtr = std::unique_ptr<Scratch, ScratchDeleter>;
    ScratchPtr makeScratch() const;

    enum class Outcome { noMatch, matched, binary, cancelled, tooComplex, failed };

    struct Scan {
        using Outcome = ContentMatcher::Outcome;
        Outcome outcome = Outcome::noMatch;
        int error = 0;  // errno when failed
        LineMatch match;
        std::uint64_t bytesRead = 0;
    };
    // Reads the open file `fd` of `size` bytes (as fstat gave it; reading
    // stops there or at the end, whichever is first) from its start.
    // `cancel` is checked before every block, and by a regular expression's
    // match at each place it is tried.
    Scan scan(int fd, std::uint64_t size, const std::atomic<bool>& cancel, Scratch& scratch) const;

    // Searches one buffer, as scan does each block (for tests and callers that
    // hold the bytes already): noMatch, matched (with `match` set), tooComplex,
    // or cancelled.
    Outcome find(std::string_view text, LineMatch& match, Scratch& scratch) const;
    Outcome find(std::string_view text, LineMatch& match, Scratch& scratch, const std::atomic<bool>& cancel) const;

private:
    struct Needle;
    std::vector<std::unique_ptr<Needle>> m_needles;
    std::size_t m_longestNeedle = 0;
};


}  // namespace corvane
