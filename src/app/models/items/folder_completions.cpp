/*
 * Turns typed text into a request to list the folder up to its last '/'. The listing runs as a
 * background task, and its sorted rows are published only if no newer request was made meanwhile;
 * m_generation ties each answer to its request.
 */
#include "app/models/items/folder_completions.h"

#include <algorithm>

#include "app/models/support/async.h"
#include "core/filesystem/file_system_service.h"
#include "core/filesystem/path_clipboard_service.h"
#include "core/text/display_name.h"

namespace corvane {

FolderCompletions::FolderCompletions(QObject* parent) : QStringListModel(parent) {}

void FolderCompletions::setTyped(const QString& typed)
{
    // For "/home/me/.co", slash is 8, the prefix is "/home/me/" and hidden is true; text with no
    // '/' gives slash -1 and an empty prefix.
    const qsizetype slash = typed.lastIndexOf(u'/');
    const QString prefix = slash < 0 ? QString() : typed.left(slash + 1);
    const bool hidden = typed.mid(slash + 1).startsWith(u'.');
    if (m_requested && prefix == m_prefix && hidden == m_hidden)
        return;
    m_prefix = prefix;
    m_hidden = hidden;
    m_requested = true;
    const std::uint64_t generation = ++m_generation;
    // With nothing to list, the rows are cleared at once and listed() still fires.
    if (prefix.isEmpty()) {
        setStringList({});
        emit listed();
        return;
    }
    runInBackground(
        this,
        [hidden, prefix] {
            // "~user/" asks the system's user database, which may be remote.
            const Path folder(PathClipboardService::expandTilde(prefix.toStdString()));
            QStringList rows;
            // Not a folder, or unreadable: nothing to complete with.
            try {
                for (const FileItem& item : FileSystemService().listDirectory(folder, hidden))
                    if (item.isDirectory)
                        rows << prefix + editableName(item.name) + u'/';
            } catch (const std::exception&) {
            }
            // The completer matches prefixes in a sorted model without a scan.
            std::sort(rows.begin(), rows.end());
            return rows;
        },
        [this, generation](QStringList rows) {
            // A later setTyped has raised m_generation, so this answer belongs to an older request
            // and is dropped.
            if (generation != m_generation)
                return;
            setStringList(rows);
            emit listed();
        });
}

}  // namespace corvane
