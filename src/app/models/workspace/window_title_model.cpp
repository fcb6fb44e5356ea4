/*
 * Sets the window title from a tab. When the tab has no subject, or shows a remote folder, the
 * title is set at once. Otherwise it comes from a summary built by runInBackground. setTitle
 * stores the text and always emits, even when the text is unchanged.
 */
#include "app/models/workspace/window_title_model.h"

#include "app/models/gio/gvfs_paths.h"
#include "app/models/support/async.h"
#include "app/models/workspace/summaries.h"
#include "app/models/workspace/tab_model.h"

namespace corvane {

WindowTitleModel::WindowTitleModel(QObject* parent) : QObject(parent) {}

void WindowTitleModel::update(const TabModel* tab, const Localization& loc)
{
    // Each call takes a new number. A background result whose number is no longer current is
    // dropped, so a slow earlier summary cannot overwrite a newer title.
    const std::uint64_t generation = ++m_generation;
    const std::optional<WindowTitle::Subject> subject = tab ? WindowTitle::subject(*tab) : std::nullopt;
    if (!subject) {
        setTitle(tab ? WindowTitle::text(*tab, loc) : QString());
        return;
    }
    // A server's folder is named by its address.
    if (const auto remote = GvfsPaths::locate(subject->url); remote && subject->url == tab->currentDirectory()) {
        setTitle(remote->displayUri());
        return;
    }
    runInBackground(
        this, [subject, loc] { return WindowTitle::summary(subject->url, subject->isDirectory, loc); },
        [this, generation](const QString& text) {
            if (generation == m_generation)
                setTitle(text);
        });
}

void WindowTitleModel::setTitle(const QString& title)
{
    m_title = title;
    emit titleChanged(m_title);
}

}  // namespace corvane
