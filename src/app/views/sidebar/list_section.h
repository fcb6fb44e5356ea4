#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QMenu;

namespace corvane {

// A titled list of the sidebar below the places (Devices, Network): a click
// or Return opens a row, a right click shows the row's own menu. Subclasses
// fill the rows and say what opening one and its menu do. UI thread only.
class ListSection : public QWidget {
    Q_OBJECT
public:
    explicit ListSection(QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    // The context menu of the row; an empty one is not shown.
    virtual QMenu* rowMenu(int row) = 0;
    virtual void activate(int row) = 0;

protected:
    QLabel* title() const { return m_title; }

private:
    QLabel* m_title;
    QListWidget* m_list;
};

}  // namespace corvane
