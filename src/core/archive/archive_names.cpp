/*
 * Recognizes archive file names by their ending, in any case, and strips that ending. kindOf and
 * stem both rely on endingOf, which returns the first entry in the endings table that matches, so
 * the table's order settles overlapping endings.
 */
#include "core/archive/archive_names.h"

#include <array>
#include <cctype>

namespace corvane::ArchiveNames {

namespace {

struct Ending {
    std::string_view text;
    Kind kind;
};

// Longer endings first, so "a.tar.gz" is a tar and not a bare gzip.
constexpr std::array endings = {
    Ending{".tar.gz", Kind::stream},  Ending{".tar.bz2", Kind::stream}, Ending{".tar.xz", Kind::stream},
    Ending{".tar.zst", Kind::stream}, Ending{".tgz", Kind::stream},     Ending{".tbz2", Kind::stream},
    Ending{".tbz", Kind::stream},     Ending{".txz", Kind::stream},     Ending{".tzst", Kind::stream},
    Ending{".tar", Kind::stream},     Ending{".7z", Kind::stream},      Ending{".rar", Kind::stream},
    Ending{".zip", Kind::zip},
};

bool endsWithIgnoringCase(std::string_view name, std::string_view ending)
{
    // A name no longer than the ending, such as ".zip", is not an archive, so stem leaves it
    // whole.
    if (name.size() <= ending.size())
        return false;  // the whole name, or less: no stem
    const std::string_view tail = name.substr(name.size() - ending.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        // Only the name is lowercased, so this matches only because every ending in the table is
        // lowercase: "Docs.ZIP" matches ".zip".
        if (std::tolower(static_cast<unsigned char>(tail[i])) != ending[i])
            return false;
    }
    return true;
}

const Ending* endingOf(std::string_view name)
{
    for (const Ending& e : endings) {
        if (endsWithIgnoringCase(name, e.text))
            return &e;
    }
    return nullptr;
}

}  // namespace

Kind kindOf(std::string_view name)
{
    const Ending* e = endingOf(name);
    return e != nullptr ? e->kind : Kind::none;
}

std::string stem(std::string_view name)
{
    const Ending* e = endingOf(name);
    // For "Docs.tar.gz" the ending ".tar.gz" has 7 characters, so the first 11 - 7 = 4 characters
    // are kept, giving "Docs".
    return std::string(e != nullptr ? name.substr(0, name.size() - e->text.size()) : name);
}

}  // namespace corvane::ArchiveNames
