#include "app/models/gio/gio_support.h"
#include "app/models/gio/gio_listing.h"

#include "app/models/gio/gvfs_paths.h"
#include "app/models/settings/error_messages.h"

namespace corvane {

namespace {

constexpr const char* attributes = G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_TYPE
    "," G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_STANDARD_IS_SYMLINK "," G_FILE_ATTRIBUTE_TIME_MODIFIED
    "," G_FILE_ATTRIBUTE_TIME_MODIFIED_USEC;

FileItem itemOf(GFileInfo* info, const std::shared_ptr<const Path>& folder)
{
    FileItem item(folder, g_file_info_get_name(info));
    item.isDirectory = g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY;
    item.isSymbolicLink = g_file_info_get_is_symlink(info);
    if (!item.isDirectory)
        item.size = g_file_info_get_size(info);
    const auto seconds = static_cast<std::int64_t>(g_file_info_get_attribute_uint64(info, G_FILE_ATTRIBUTE_TIME_MODIFIED));
    const auto micros = g_file_info_get_attribute_uint32(info, G_FILE_ATTRIBUTE_TIME_MODIFIED_USEC);
    item.modificationDate = TimePoint(std::chrono::seconds(seconds)) + std::chrono::microseconds(micros);
    return item;
}

}  // namespace

struct GioListing::State {
    gio::Ref<GCancellable> cancellable = gio::Ref<GCancellable>::adopt(g_cancellable_new());
    gio::Ref<GFile> file;
    gio::Ref<GFileEnumerator> enumerator;
    std::shared_ptr<const Path> folder;  // shared by the records
    bool showHidden = false;
    FileItemList items;
    Done done;  // cleared when the owner goes

    // Each step of the chain holds the state through one of these.
    using Holder = std::shared_ptr<State>;
    static Holder take(gpointer data)
    {
        std::unique_ptr<Holder> holder(static_cast<Holder*>(data));
        return std::move(*holder);
    }

    // Why the folder could not be listed; the tab names the folder.
    static QString failure(const gio::Error& error) { return gio::reason(error, messageLocalization()); }

    // Ends the chain: reports once, unless cancelled.
    static void finish(const Holder& state, std::optional<FileItemList> items, QString error)
    {
        if (state->done && !g_cancellable_is_cancelled(state->cancellable.get()))
            state->done(std::move(items), std::move(error));
    }

    static void opened(GObject* source, GAsyncResult* result, gpointer data)
    {
        const Holder state = take(data);
        gio::Error error;
        state->enumerator =
            gio::Ref<GFileEnumerator>::adopt(g_file_enumerate_children_finish(G_FILE(source), result, error.out()));
        if (!state->enumerator) {
            finish(state, std::nullopt, failure(error));
            return;
        }
        next(state);
    }

    static void next(const Holder& state)
    {
        g_file_enumerator_next_files_async(state->enumerator.get(), batchSize, G_PRIORITY_DEFAULT,
                                           state->cancellable.get(), batch, new Holder(state));
    }

    static void batch(GObject* source, GAsyncResult* result, gpointer data)
    {
        const Holder state = take(data);
        gio::Error error;
        GList* infos = g_file_enumerator_next_files_finish(G_FILE_ENUMERATOR(source), result, error.out());
        if (error) {
            finish(state, std::nullopt, failure(error));
            return;
        }
        if (infos == nullptr) {
            // The enumerator closes itself when the last reference goes.
            finish(state, std::move(state->items), {});
            return;
        }
        for (GList* item = infos; item != nullptr; item = item->next) {
            auto* info = static_cast<GFileInfo*>(item->data);
            const char* name = g_file_info_get_name(info);
            if (state->showHidden || name == nullptr || name[0] != '.')
                state->items.push_back(itemOf(info, state->folder));
        }
        g_list_free_full(infos, g_object_unref);
        next(state);
    }
};

GioListing::GioListing(const RemoteLocation& location, const Path& folder, bool showHidden, Done done)
    : m_state(std::make_shared<State>())
{
    m_state->folder = std::make_shared<const Path>(folder);
    m_state->showHidden = showHidden;
    m_state->done = std::move(done);
    m_state->file = gio::Ref<GFile>::adopt(g_file_new_for_uri(location.encodedUri().constData()));
    g_file_enumerate_children_async(m_state->file.get(), attributes, G_FILE_QUERY_INFO_NONE, G_PRIORITY_DEFAULT,
                                    m_state->cancellable.get(), State::opened, new State::Holder(m_state));
}

GioListing::~GioListing()
{
    m_state->done = nullptr;
    g_cancellable_cancel(m_state->cancellable.get());
}

}  // namespace corvane
