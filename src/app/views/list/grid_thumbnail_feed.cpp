/*
 * Keeps the thumbnail loader's wish list for this feed equal to the grid rows on screen. The
 * grid's shownRowsChanged signal, the model's reset, layout and row signals, setModel and
 * setActive all call update. update gathers those calls into one request on the next event-loop
 * turn. request either tells the loader to forget this feed or sends the shown items with the
 * wanted pixel size. Arriving thumbnails of the folder cause at most one viewport repaint per
 * turn. On destruction the feed's wishes are withdrawn.
 */
#include "app/views/list/grid_thumbnail_feed.h"

#include <QTimer>

#include "app/models/items/file_list_model.h"
#include "app/models/thumbnails/thumbnail_loader.h"
#include "app/views/list/file_grid.h"

namespace corvane {

GridThumbnailFeed::GridThumbnailFeed(FileGrid* grid, ThumbnailLoader* loader, QObject* parent)
    : QObject(parent), m_grid(grid), m_loader(loader)
{
    connect(m_grid, &FileGrid::shownRowsChanged, this, &GridThumbnailFeed::update);
    connect(m_loader, &ThumbnailLoader::thumbnailReady, this, &GridThumbnailFeed::arrived);
}

GridThumbnailFeed::~GridThumbnailFeed()
{
    m_loader->forget(this);
}

void GridThumbnailFeed::setModel(FileListModel* model, const Path& folder)
{
    // Same model and folder: re-ask without connecting again, which would double every signal.
    if (model == m_model && folder == m_folder) {
        update();
        return;
    }
    // Drops every connection from the old model to this feed.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    m_folder = folder;
    if (m_model) {
        connect(m_model, &QAbstractItemModel::modelReset, this, &GridThumbnailFeed::update);
        connect(m_model, &QAbstractItemModel::layoutChanged, this, &GridThumbnailFeed::update);
        connect(m_model, &QAbstractItemModel::rowsInserted, this, &GridThumbnailFeed::update);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &GridThumbnailFeed::update);
        connect(m_model, &QAbstractItemModel::rowsMoved, this, &GridThumbnailFeed::update);
    }
    update();
}

void GridThumbnailFeed::setActive(bool active)
{
    m_active = active;
    update();
}

void GridThumbnailFeed::update()
{
    if (m_requestQueued)
        return;
    m_requestQueued = true;
    // Tied to this object, so a feed destroyed before the turn runs makes no request.
    QTimer::singleShot(0, this, [this] {
        m_requestQueued = false;
        request();
    });
}

void GridThumbnailFeed::request()
{
    // Inactive, without a model or without a folder, the feed wants nothing, so the loader can
    // release its pictures.
    if (!m_active || !m_model || m_folder.empty()) {
        m_loader->forget(this);
        return;
    }
    FileItemList shown;
    const auto [first, last] = m_grid->shownRows();
    // The row >= 0 test skips the loop when the grid reports -1 for no shown rows.
    for (int row = first; row >= 0 && row <= last; ++row)
        if (const FileItem* item = m_model->itemAt(row))
            shown.push_back(*item);
    const int pixels = qRound(m_grid->iconPixels() * m_grid->devicePixelRatioF());
    m_loader->setWanted(this, m_folder, shown, pixels);
}

void GridThumbnailFeed::arrived(const Path& file)
{
    // Thumbnails from other folders are ignored; so are any that arrive while a repaint is already
    // queued.
    if (!m_active || file.parent_path() != m_folder || m_repaintQueued)
        return;
    // Pictures arrive in bursts; one repaint serves them all.
    m_repaintQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_repaintQueued = false;
        m_grid->viewport()->update();
    });
}

}  // namespace corvane
