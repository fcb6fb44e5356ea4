// corvane-bench list [--hidden] DIR
// One line per entry, in listing order: KIND<TAB>SIZE<TAB>MTIME<TAB>NAME, where
// KIND is d or f, followed by l for a symbolic link, and MTIME whole seconds
// since 1970.
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "bench/commands.h"
#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"

namespace corvane::bench {

int listCommand(const Args& args)
{
    bool hidden = false;
    std::string dir;
    for (const std::string& arg : args) {
        if (arg == "--hidden")
            hidden = true;
        else
            dir = arg;
    }
    if (dir.empty())
        return fail("usage: corvane-bench list [--hidden] DIR");

    std::vector<FileItem> items;
    try {
        items = FileSystemService().listDirectory(dir, hidden);
    } catch (const std::exception& e) {
        return fail(describeError(e).toStdString());
    }
    Out out;
    char number[32];
    for (const FileItem& item : items) {
        out << (item.isDirectory ? 'd' : 'f');
        if (item.isSymbolicLink)
            out << 'l';
        out << '\t';
        out << std::string_view(number, std::to_chars(number, number + sizeof number, item.size).ptr - number);
        out << '\t';
        const auto seconds = std::chrono::floor<std::chrono::seconds>(item.modificationDate.time_since_epoch()).count();
        out << std::string_view(number, std::to_chars(number, number + sizeof number, seconds).ptr - number);
        out << '\t' << std::string_view(item.name) << '\n';
    }
    out.flush();
    std::fflush(stdout);
    // The program ends here: leave the listing to the operating system rather
    // than free a hundred thousand records one by one.
    std::_Exit(0);
}

}  // namespace corvane::bench
