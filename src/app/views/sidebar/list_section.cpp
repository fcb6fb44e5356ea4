/*
 * Builds the shared frame of a sidebar section, a small bold title over a frameless list, and
 * routes the list's clicks, Return presses and right clicks to the subclass's activate and
 * rowMenu, passing the row index.
 */
#include "app/views/sidebar/list_section.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

namespace corvane {

ListSection::ListSection(QWidget* parent) : QWidget(parent), m_title(new QLabel(this)), m_list(new QListWidget(this))
{
    // The title is 85% of the default point size, bold, in the palette's placeholder colour.
    QFont font = m_title->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setBold(true);
    m_title->setFont(font);
    m_title->setForegroundRole(QPalette::PlaceholderText);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setIconSize(QSize(16, 16));
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(m_list);

    // A click and Return both reach activate, so a subclass has one entry point for either.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { activate(m_list->row(item)); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { activate(m_list->row(item)); });
    // A right click on empty space gives an invalid index and shows nothing.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = m_list->indexAt(pos);
        if (!index.isValid())
            return;
        QMenu* menu = rowMenu(index.row());
        // The menu deletes itself once closed; an empty one is never shown, so it is deleted here
        // instead.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (menu->isEmpty())
            menu->deleteLater();
        else
            menu->popup(m_list->viewport()->mapToGlobal(pos));
    });
}

}  // namespace corvane
