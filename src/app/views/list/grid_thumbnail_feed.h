#pragma once

#include <QObject>
#include <QPointer>

#include "core/listing/file_item.h"

namespace corvane {

class FileGrid;
class FileListModel;
class ThumbnailLoader;

// Tells the thumbnail loader which items the grid shows, whenever that may
// have changed (scrolling, resizing, new rows, another folder or icon size),
// gathered into one request per event-loop turn; repaints the grid when
// thumbnails of its folder arrive. While inactive (the grid hidden) it
// wants nothing, so the loader lets the folder's pictures go.
// UI thread only; the grid and the loader must outlive the feed.
class GridThumbnailFeed : public QObject {
    Q_OBJECT
public:
    GridThumbnailFeed(FileGrid* grid, ThumbnailLoader* loader, QObject* parent = nullptr);
    ~GridThumbnailFeed() override;

    void setModel(FileListModel* model, const Path& folder);
    void setActive(bool active);
    // Asks again on the next turn of the event loop.
    void update();

private:
    void request();
    void arrived(const Path& file);

    FileGrid* m_grid;
    ThumbnailLoader* m_loader;
    QPointer<FileListModel> m_model;
    Path m_folder;
    bool m_active = false;
    bool m_requestQueued = false;
    bool m_repaintQueued = false;
};

}  // namespace corvane
