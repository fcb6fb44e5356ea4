#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/filesystem/file_system_service.h"
#include "core/listing/file_item.h"

namespace corvane {

// Turns path text that a user typed or pasted (bare, single-quoted as
// PathFormatter writes it, double-quoted, with "\ " escapes, with a leading
// tilde, surrounded by blanks) into what it names, and formats locations as
// shell text. A cheap value; callable from any thread, though `resolve` asks
// the file system and so blocks briefly.
class PathClipboardService {
public:
    // What a piece of path text names. Every location is standardized.
    class Resolution {
    public:
        enum class Kind { directory, file, notFound };

        static Resolution directory(Path url) { return {Kind::directory, std::move(url), {}}; }
        static Resolution file(Path parent, Path file) { return {Kind::file, std::move(file), std::move(parent)}; }
        static Resolution notFound(Path url) { return {Kind::notFound, std::move(url), {}}; }

        Kind kind() const { return m_kind; }
        // The folder, the file, or the location that was tried.
        const Path& url() const { return m_url; }
        // The folder holding the file; empty unless kind() is file.
        const Path& parent() const { return m_parent; }

        bool operator==(const Resolution&) const = default;

    private:
        Resolution(Kind kind, Path url, Path parent)
            : m_kind(kind), m_url(std::move(url)), m_parent(std::move(parent)) {}

        Kind m_kind;
        Path m_url;
        Path m_parent;
    };

    explicit PathClipboardService(FileSystemService fileManager = {}) : m_fileManager(fileManager) {}

    // No value for empty or blank text; otherwise the item the whole text names
    // as one path (it is not split into lines). `text` is bytes, normally the
    // UTF-8 of what was typed. A relative path is taken against the process's
    // working folder. Never throws.
    std::optional<Resolution> resolve(std::string_view text) const;

    // Undoes the quoting of one path: '...' with '\'' for a quote, or "..."
    // taken literally, or else "\ " read as a space. Exactly reverses
    // PathFormatter::escape.
    static std::string unescape(std::string_view text);

    // A leading "~" or "~/" becomes the current user's home folder ($HOME, else
    // the password database), "~name" that user's home folder. Text with an
    // unknown user name or without a leading tilde is returned unchanged.
    static std::string expandTilde(std::string_view path);

    // Exactly PathFormatter::joinForShell.
    std::string copyString(const std::vector<Path>& urls) const;

private:
    FileSystemService m_fileManager;
};

}  // namespace corvane
