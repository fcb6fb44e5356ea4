#pragma once

#include <QPointer>
#include <QWidget>

class QTableView;

namespace corvane {

class FileListModel;
class TabModel;

// A plain table of the active tab's listing that stands in for the full list
// view. Return or double-click opens a folder, Backspace goes to the parent
// folder, Alt+Left / Alt+Right go back and forward; the table's selection is
// written to the tab and redrawn from it.
class PlaceholderListView : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderListView(QWidget* parent = nullptr);

    void setTab(TabModel* tab);
    void setHeaderTitles(const QStringList& titles);
    QTableView* table() const { return m_table; }

signals:
    void activated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openRow(int row);
    void selectFromTab();
    void writeSelectionToTab();

    QPointer<TabModel> m_tab;
    FileListModel* m_model = nullptr;
    QStringList m_titles;
    QTableView* m_table;
    bool m_syncing = false;
};

}  // namespace corvane
