#pragma once

#include <QWidget>

#include "app/models/items/file_list_model.h"
#include "app/models/workspace/tab_model.h"

class QLabel;
class QTableView;

namespace corvane {

// A minimal pane: the tab's folder, its listing in a table and its load error.
// Return or double-click opens a folder, Backspace goes to the parent folder,
// Alt+Left / Alt+Right go back and forward.
class SimplePaneView : public QWidget {
    Q_OBJECT
public:
    explicit SimplePaneView(TabModel* tab, QWidget* parent = nullptr);

    TabModel* tab() const { return m_tab; }
    QTableView* table() const { return m_table; }
    void setHeaderTitles(const QStringList& titles);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openRow(int row);
    void goToParent();
    void updateHeader();

    TabModel* m_tab;
    FileListModel* m_model;
    QLabel* m_pathLabel;
    QLabel* m_errorLabel;
    QTableView* m_table;
};

}  // namespace corvane
