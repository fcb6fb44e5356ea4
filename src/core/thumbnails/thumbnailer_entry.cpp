/*
 * Finds the desktop's external thumbnailer entries and turns one into a command line.
 * searchFolders lists the data folders from most to least important; installed reads each
 * ".thumbnailer" file in them through readEntry, parses it, and keeps it only when its program can
 * run, with a file name already seen in an earlier folder hiding later files of that name. forType
 * then picks the first entry that lists a MIME type, and command splits its Exec with words and
 * fills in its codes with expand.
 */
#include "core/thumbnails/thumbnailer_entry.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>

#include <fcntl.h>

#include "core/filesystem/small_file.h"
#include "core/jobs/contained_process.h"
#include "core/thumbnails/thumbnail_names.h"

namespace corvane::Thumbnailers {

namespace {

// Entries are a few lines; anything larger is not one.
constexpr std::size_t entrySizeLimit = 16 * 1024;

std::string_view trimmed(std::string_view text)
{
    // Only spaces, tabs and carriage returns are stripped, so CRLF line endings leave no stray
    // '\r' on keys or values.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> splitList(std::string_view text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    // The "<=" takes the text after the last ';' too: "a;;b;" yields "a" and "b", with the empty
    // items dropped.
    while (start <= text.size()) {
        const auto end = std::min(text.find(';', start), text.size());
        const std::string_view item = trimmed(text.substr(start, end - start));
        if (!item.empty())
            items.emplace_back(item);
        start = end + 1;
    }
    return items;
}

// Exec's words, with double quotes grouping and backslash escaping inside them.
std::optional<std::vector<std::string>> words(std::string_view exec)
{
    std::vector<std::string> out;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // Inside quotes a backslash takes the next character literally; a backslash that is the
        // line's last character is kept as itself.
        if (quoted) {
            if (c == '"')
                quoted = false;
            else if (c == '\\' && i + 1 < exec.size())
                word.push_back(exec[++i]);
            else
                word.push_back(c);
        } else if (c == '"') {
            // An opening quote starts a word even when nothing follows, so "" gives one empty
            // argument, and a"b c" gives the single word "ab c".
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t') {
            // Runs of blanks give no empty words, because only a word in progress is pushed.
            if (inWord)
                out.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    // An unclosed quote makes the whole line unusable instead of guessing where it ends.
    if (quoted)
        return std::nullopt;
    if (inWord)
        out.push_back(std::move(word));
    return out;
}

std::string expand(std::string_view word, const Path& input, const Path& output, int size)
{
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // A '%' that ends the word is copied as it is.
        if (word[i] != '%' || i + 1 == word.size()) {
            out.push_back(word[i]);
            continue;
        }
        // With input "/p/x.jpg" and size 256, "--in=%i" becomes "--in=/p/x.jpg", "%s" becomes
        // "256" and "%%" becomes "%".
        switch (word[++i]) {
        case 'i': out += input.native(); break;
        case 'u': out += ThumbnailNames::uriOf(input); break;
        case 'o': out += output.native(); break;
        case 's': out += std::to_string(size); break;
        case '%': out.push_back('%'); break;
        default: break;  // unknown codes are dropped, as desktop entries do
        }
    }
    return out;
}

// The entry's text, or nothing when it is not a small regular file: one in a
// data folder may be a FIFO that never answers, or a link to /dev/zero.
std::optional<std::string> readEntry(const Path& file)
{
    // AT_FDCWD resolves a relative path against the current working directory, and a final link is
    // followed to its target.
    return readSmallFile(AT_FDCWD, file.c_str(), entrySizeLimit, FinalLink::follow);
}

}  // namespace

std::optional<ThumbnailerEntry> parse(std::string_view text)
{
    ThumbnailerEntry entry;
    bool inGroup = false;
    std::size_t start = 0;
    // Comments, lines without '=' and keys outside the "[Thumbnailer Entry]" group are ignored; a
    // key that repeats overwrites its earlier value.
    while (start < text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Any other group header stops the reading of keys until the entry's group starts
            // again.
            inGroup = line == "[Thumbnailer Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (key == "TryExec")
            entry.tryExec = value;
        else if (key == "Exec")
            entry.exec = value;
        else if (key == "MimeType")
            entry.mimeTypes = splitList(value);
    }
    // Without Exec there is nothing to run, so the entry is rejected even when TryExec or MimeType
    // were read.
    if (entry.exec.empty())
        return std::nullopt;
    return entry;
}

std::optional<std::vector<std::string>> command(const ThumbnailerEntry& entry, const Path& input,
                                                const Path& output, int size)
{
    auto split = words(entry.exec);
    if (!split || split->empty())
        return std::nullopt;
    // Codes are filled in after splitting, so an input path holding spaces stays a single
    // argument.
    for (std::string& word : *split)
        word = expand(word, input, output, size);
    return split;
}

bool isRunnable(const ThumbnailerEntry& entry, std::string_view searchPath)
{
    // TryExec comes first; without it, Exec's first word is checked as written, before any code is
    // filled in.
    std::string program = entry.tryExec;
    if (program.empty()) {
        const auto split = words(entry.exec);
        if (!split || split->empty())
            return false;
        program = split->front();
    }
    return !ContainedProcess::findProgram(program, searchPath).empty();
}

std::vector<Path> searchFolders()
{
    std::vector<Path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is ignored in favour of HOME; with neither usable, no user folder
    // is listed.
    if (dataHome != nullptr && dataHome[0] == '/')
        folders.push_back(Path(dataHome) / "thumbnailers");
    else if (home != nullptr)
        folders.push_back(Path(home) / ".local/share/thumbnailers");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    // An unset or empty XDG_DATA_DIRS falls back to "/usr/local/share:/usr/share".
    const std::string_view dirs = dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const auto end = std::min(dirs.find(':', start), dirs.size());
        const std::string_view folder = dirs.substr(start, end - start);
        // Empty and relative items are skipped: "/opt/share::x" yields only
        // "/opt/share/thumbnailers".
        if (!folder.empty() && folder.front() == '/')
            folders.push_back(Path(std::string(folder)) / "thumbnailers");
        start = end + 1;
    }
    return folders;
}

std::vector<ThumbnailerEntry> installed(const std::vector<Path>& folders, std::string_view searchPath)
{
    std::vector<ThumbnailerEntry> entries;
    std::set<std::string> seenNames;
    for (const Path& folder : folders) {
        std::error_code error;
        std::vector<Path> files;
        // A missing or unreadable folder contributes nothing; an error part way through ends that
        // folder's scan and keeps what was gathered so far.
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->path().extension() == ".thumbnailer")
                files.push_back(it->path());
        // Sorted, so the order of a folder's entries does not depend on the order in which the
        // directory lists them.
        std::sort(files.begin(), files.end());
        for (const Path& file : files) {
            // An entry of the same name in a more important folder hides this one.
            if (!seenNames.insert(file.filename().native()).second)
                continue;
            const std::optional<std::string> text = readEntry(file);
            if (auto entry = text ? parse(*text) : std::nullopt; entry && isRunnable(*entry, searchPath))
                entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

const ThumbnailerEntry* forType(const std::vector<ThumbnailerEntry>& entries, std::string_view mimeType)
{
    // installed lists entries by folder importance and then by file name, so the first match comes
    // from the most important folder.
    for (const ThumbnailerEntry& entry : entries)
        if (std::find(entry.mimeTypes.begin(), entry.mimeTypes.end(), mimeType) != entry.mimeTypes.end())
            return &entry;
    return nullptr;
}

}  // namespace corvane::Thumbnailers
