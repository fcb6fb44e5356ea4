#include "core/search/content_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/search/legacy_encoding.h"

namespace corvane {

namespace {

// Bytes read per block. The buffer holds two, so that an unfinished last
// line can be carried into the next block.
constexpr std::size_t blockSize = 256 * 1024;
// The longest line shown around a match, in bytes either side of it.
constexpr std::size_t lineContext = 120;
// How much backtracking a match may do from one place: PCRE2's own default,
// which grep -P keeps too. Reaching it takes some tens of milliseconds.
constexpr std::uint32_t matchLimit = 10'000'000;
// A block is first searched with this much at most and no cancel point,
// which costs nothing for the patterns people write; only where it is
// reached is the block searched again, with the full limit and a cancel
// point at every place tried (which slows a match severalfold). So a match
// that cannot be stopped lasts well under a second.
constexpr std::uint32_t quickMatchLimit = 10'000;
// The JIT's stack, beyond the 32 KiB it has without one, so that a pattern
// that nests deeply on a long line is still searched rather than given up.
constexpr std::size_t jitStackSize = 1024 * 1024;

// A rough rank of how often a byte turns up in text and source files, lower
// for rarer: the literal search looks for its rarest byte with memchr.
int commonness(unsigned char c)
{
    static constexpr std::string_view byFrequency = " etaoinsrhldcumfpgwybvkxjqz";
    if (c == '\n' || c == ' ')
        return 1000;
    const unsigned char lower = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
    const std::size_t rank = byFrequency.find(static_cast<char>(lower));
    if (rank != std::string_view::npos)
        return static_cast<int>(byFrequency.size() - rank) * 10 + (lower == c ? 5 : 0);
    if (c >= '0' && c <= '9')
        return 60;
    if (c >= 0x80)
        return 20;
    return 40;  // punctuation
}

}  // namespace

struct ContentMatcher::Needle {
    std::string bytes;
    LegacyEncoding encoding = LegacyEncoding::utf8;
    std::size_t rareIndex = 0;  // of the byte memchr looks for
    pcre2_code* code = nullptr;       // set unless a plain literal
    pcre2_code* stoppable = nullptr;  // a regular expression with its cancel point, when it takes one

    ~Needle()
    {
        pcre2_code_free(stoppable);
        pcre2_code_free(code);
    }

    bool findLiteral(std::string_view text, std::size_t& at) const
    {
        const char rare = bytes[rareIndex];
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        const char* from = begin + rareIndex;
        while (from < end) {
            const auto* hit = static_cast<const char*>(std::memchr(from, rare, static_cast<std::size_t>(end - from)));
            if (hit == nullptr)
                return false;
            const char* start = hit - rareIndex;
            if (static_cast<std::size_t>(end - start) < bytes.size())
                return false;
            if (std::memcmp(start, bytes.data(), bytes.size()) == 0) {
                at = static_cast<std::size_t>(start - begin);
                return true;
            }
            from = hit + 1;
        }
        return false;
    }
};

namespace {

// Called where a regular expression is tried anew (see withCancelPoint).
int stopWhenCancelled(pcre2_callout_block*, void* cancel)
{
    return static_cast<const std::atomic<bool>*>(cancel)->load(std::memory_order_relaxed) ? PCRE2_ERROR_CALLOUT : 0;
}

}  // namespace

class ContentMatcher::Scratch {
public:
    Scratch()
        : buffer(2 * blockSize),
          data(pcre2_match_data_create(1, nullptr)),
          quick(pcre2_match_context_create(nullptr)),
          context(pcre2_match_context_create(nullptr)),
          jitStack(pcre2_jit_stack_create(32 * 1024, jitStackSize, nullptr))
    {
        pcre2_set_match_limit(quick, quickMatchLimit);
        pcre2_set_match_limit(context, matchLimit);
        pcre2_jit_stack_assign(quick, nullptr, jitStack);
        pcre2_jit_stack_assign(context, nullptr, jitStack);
    }
    ~Scratch()
    {
        pcre2_jit_stack_free(jitStack);
        pcre2_match_context_free(context);
        pcre2_match_context_free(quick);
        pcre2_match_data_free(data);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // A match of `subject` by the needle within the limits: its rc, which is
    // PCRE2_ERROR_CALLOUT when `cancel` was set meanwhile.
    int match(const Needle& needle, std::string_view subject, const std::atomic<bool>& cancel)
    {
        const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
        const int rc = pcre2_match(needle.code, bytes, subject.size(), 0, 0, data, quick);
        if (rc >= 0 || rc == PCRE2_ERROR_NOMATCH)
            return rc;
        pcre2_set_callout(context, &stopWhenCancelled, const_cast<std::atomic<bool>*>(&cancel));
        const pcre2_code* code = needle.stoppable != nullptr ? needle.stoppable : needle.code;
        return pcre2_match(code, bytes, subject.size(), 0, 0, data, context);
    }

    std::vector<char> buffer;
    pcre2_match_data* data;
    pcre2_match_context* quick;
    pcre2_match_context* context;
    pcre2_jit_stack* jitStack;  // null when it could not be made: the JIT's own small stack is used
};

namespace {

// `pattern` with a callout where every attempt starts, so that a match that
// would take minutes can be stopped between attempts. The group keeps a
// top-level alternation whole and numbers no capture.
std::string withCancelPoint(const std::string& pattern)
{
    return "(?C1)(?:" + pattern + ")";
}

pcre2_code* compile(const std::string& pattern, std::uint32_t options, std::string* error)
{
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                         &code, &offset, nullptr);
    if (compiled == nullptr) {
        if (error != nullptr) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(code, message, sizeof message);
            *error = reinterpret_cast<const char*>(message);
        }
        return nullptr;
    }
    pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);  // without JIT it still works, only slower
    return compiled;
}

// A byte inside a UTF-8 sequence (or a Shift_JIS trail byte, often): a cut
// line must not start or end there.
bool isContinuation(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 && byte < 0xc0;
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The line around bytes [at, at + length) of `text`, cut to lineContext
// either side of the match, converted to UTF-8.
LineMatch lineAround(std::string_view text, std::size_t at, std::size_t length, LegacyEncoding encoding)
{
    const void* newline = at > 0 ? ::memrchr(text.data(), '\n', at) : nullptr;
    std::size_t start = newline != nullptr ? static_cast<std::size_t>(static_cast<const char*>(newline) - text.data()) + 1 : 0;
    std::size_t end = text.find('\n', at + length);
    end = end == std::string_view::npos ? text.size() : end;
    if (end > at + length && text[end - 1] == '\r')
        --end;
    if (at - start > lineContext) {
        start = at - lineContext;
        while (start < at && isContinuation(text[start]))
            ++start;
    }
    if (end - (at + length) > lineContext) {
        end = at + length + lineContext;
        while (end > at + length && isContinuation(text[end]))
            --end;
    }
    const std::string_view before = text.substr(start, at - start);
    const std::string_view match = text.substr(at, length);
    const std::string_view after = text.substr(at + length, end > at + length ? end - at - length : 0);
    // An ASCII needle finds text in any encoding; show the line in the one
    // it reads in.
    if (encoding == LegacyEncoding::utf8)
        encoding = likelyEncoding(text.substr(start, end - start));
    LineMatch line;
    line.line = toUtf8(before, encoding);
    line.matchStart = static_cast<std::uint32_t>(line.line.size());
    line.line += toUtf8(match, encoding);
    line.matchLength = static_cast<std::uint32_t>(line.line.size()) - line.matchStart;
    line.line += toUtf8(after, encoding);
    return line;
}

}  // namespace

ContentMatcher::ContentMatcher(std::string_view text, Syntax syntax, CaseSensitivity sensitivity)
{
    if (text.empty())
        return;
    std::vector<std::pair<std::string, LegacyEncoding>> forms{{std::string(text), LegacyEncoding::utf8}};
    if (!isAscii(text)) {
        for (LegacyEncoding encoding : {LegacyEncoding::shiftJis, LegacyEncoding::eucJp}) {
            if (std::optional<std::string> converted = fromUtf8(text, encoding))
                forms.emplace_back(std::move(*converted), encoding);
        }
    }
    const bool literal = syntax == Syntax::literal && sensitivity == CaseSensitivity::sensitive;
    for (auto& [bytes, encoding] : forms) {
        auto needle = std::make_unique<Needle>();
        needle->bytes = std::move(bytes);
        needle->encoding = encoding;
        if (literal) {
            for (std::size_t i = 1; i < needle->bytes.size(); ++i) {
                if (commonness(static_cast<unsigned char>(needle->bytes[i]))
                    < commonness(static_cast<unsigned char>(needle->bytes[needle->rareIndex])))
                    needle->rareIndex = i;
            }
        } else {
            std::uint32_t options = syntax == Syntax::literal ? PCRE2_LITERAL : PCRE2_MULTILINE;
            if (sensitivity == CaseSensitivity::insensitive)
                options |= PCRE2_CASELESS;
            if (encoding == LegacyEncoding::utf8)
                options |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
            std::string error;
            needle->code = compile(needle->bytes, options, encoding == LegacyEncoding::utf8 ? &error : nullptr);
            // What must open a pattern ("(*UTF)"), or an unended "\Q" or
            // comment, does not survive the wrapping: such a pattern goes
            // without the cancel point.
            if (needle->code != nullptr && syntax == Syntax::regex)
                needle->stoppable = compile(withCancelPoint(needle->bytes), options, nullptr);
            if (needle->code == nullptr) {
                // The text itself is wrong; a converted form that no longer
                // compiles only loses that encoding.
                if (encoding == LegacyEncoding::utf8)
                    throw std::invalid_argument(error);
                continue;
            }
        }
        m_longestNeedle = std::max(m_longestNeedle, needle->bytes.size());
        m_needles.push_back(std::move(needle));
    }
}

ContentMatcher::~ContentMatcher() = default;

ContentMatcher::ScratchPtr ContentMatcher::makeScratch() const
{
    return ScratchPtr(new Scratch);
}

void ContentMatcher::ScratchDeleter::operator()(Scratch* scratch) const
{
    delete scratch;
}

ContentMatcher::Outcome ContentMatcher::find(std::string_view text, LineMatch& match, Scratch& scratch) const
{
    static const std::atomic<bool> never{false};
    return find(text, match, scratch, never);
}

ContentMatcher::Outcome ContentMatcher::find(std::string_view text, LineMatch& match, Scratch& scratch,
                                             const std::atomic<bool>& cancel) const
{
    Outcome outcome = Outcome::noMatch;
    for (const auto& needle : m_needles) {
        std::size_t at = 0;
        std::size_t length = needle->bytes.size();
        if (needle->code == nullptr) {
            if (!needle->findLiteral(text, at))
                continue;
        } else {
            const int rc = scratch.match(*needle, text, cancel);
            if (rc == PCRE2_ERROR_NOMATCH)
                continue;
            if (rc == PCRE2_ERROR_CALLOUT)
                return Outcome::cancelled;
            if (rc < 0) {
                // A limit reached: another encoding's form may still match.
                outcome = Outcome::tooComplex;
                continue;
            }
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(scratch.data);
            at = ovector[0];
            length = ovector[1] > ovector[0] ? ovector[1] - ovector[0] : 0;
        }
        match = lineAround(text, at, length, needle->encoding);
        return Outcome::matched;
    }
    return outcome;
}

ContentMatcher::Scan ContentMatcher::scan(int fd, std::uint64_t size, const std::atomic<bool>& cancel,
                                          Scratch& scratch) const
{
    Scan result;
    if (m_needles.empty())
        return result;
    char* const buffer = scratch.buffer.data();
    std::size_t carried = 0;
    bool first = true;
    bool tooComplex = false;
    for (;;) {
        if (cancel.load(std::memory_order_relaxed)) {
            result.outcome = Scan::Outcome::cancelled;
            return result;
        }
        ssize_t n = 0;
        if (result.bytesRead < size) {
            n = ::read(fd, buffer + carried, blockSize);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                result.outcome = Scan::Outcome::failed;
                result.error = errno;
                return result;
            }
        }
        result.bytesRead += static_cast<std::uint64_t>(n);
        if (first && std::memchr(buffer, 0, static_cast<std::size_t>(n)) != nullptr) {
            result.outcome = Scan::Outcome::binary;
            return result;
        }
        first = false;
        const bool atEnd = n == 0 || result.bytesRead >= size;
        const std::size_t filled = carried + static_cast<std::size_t>(n);
        // Search whole lines; the unfinished last one goes on into the next
        // block, unless it alone fills the buffer.
        std::size_t searched = filled;
        if (!atEnd) {
            const void* lastNewline = ::memrchr(buffer, '\n', filled);
            searched = lastNewline != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lastNewline) - buffer) + 1
                                              : filled;
            if (filled - searched > blockSize)
                searched = filled;
        }
        const Outcome found = find(std::string_view(buffer, searched), result.match, scratch, cancel);
        // One line too complex to search is no reason to miss a match in a
        // later one: it is told only if nothing matches.
        if (found == Outcome::tooComplex)
            tooComplex = true;
        else if (found != Outcome::noMatch) {
            result.outcome = found;
            return result;
        }
        if (atEnd) {
            if (tooComplex)
                result.outcome = Outcome::tooComplex;
            return result;
        }
        carried = filled - searched;
        if (carried == 0 && searched == filled && m_longestNeedle > 1)
            carried = std::min(filled, m_longestNeedle - 1);  // a literal may straddle the seam of a long line
        std::memmove(buffer, buffer + filled - carried, carried);
    }
}

}  // namespace corvane
