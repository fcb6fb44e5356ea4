#pragma once

#include <QPointer>
#include <QWidget>

#include "app/models/search/search_model.h"
#include "app/views/commands/command_table.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace corvane {

class CommandActions;
class SearchItemModel;

// A tab's file search as a place: the search bar (name pattern, contained
// text, their options and filters, Stop, the progress and what could not be
// searched) over the results table. Edits go to the SearchModel, which
// restarts the search after a pause; Return in a field starts it at once.
// In the table Return (the view's own command) reveals the current result in
// its folder and a double click opens it. UI thread only; the model belongs
// to the tab.
class SearchView : public QWidget, public PageActions {
    Q_OBJECT
public:
    explicit SearchView(QWidget* parent = nullptr);

    // The search shown; null shows nothing.
    void setSearch(SearchModel* search);
    SearchModel* search() const { return m_search; }

    QTableView* table() const { return m_table; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* contentField() const { return m_content; }
    QCheckBox* regexBox() const { return m_regex; }
    QCheckBox* matchCaseBox() const { return m_matchCase; }
    QPushButton* stopButton() const { return m_stop; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* failuresLabel() const { return m_failures; }
    // Focuses the name field with its text selected.
    void focusSearchBar();
    // The view's own key commands (Return in the table).
    CommandActions* keyCommands() const { return m_keys; }

    // Return reveals the current result.
    bool hasCurrentItem() const override;
    void activateCurrentItem() override;

signals:
    void revealRequested(const Path& item);
    void openRequested(const FileItem& item);
    void contextMenuRequested(const QPoint& globalPos);

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildBar();
    void buildTable();
    void sendOptions();
    void showOptions();
    void updateState();
    void syncSelection();
    void relabel();
    const FileItem* currentItem() const;
    CommandContext keyContext();

    QPointer<SearchModel> m_search;
    SearchItemModel* m_model = nullptr;
    CommandActions* m_keys = nullptr;
    QList<QMetaObject::Connection> m_connections;
    QComboBox* m_nameKind;
    QLineEdit* m_name;
    QLineEdit* m_content;
    QCheckBox* m_regex;
    QCheckBox* m_matchCase;
    QComboBox* m_kind;
    QComboBox* m_modified;
    QLabel* m_minLabel;
    QSpinBox* m_minSize;
    QLabel* m_maxLabel;
    QSpinBox* m_maxSize;
    QCheckBox* m_hidden;
    QCheckBox* m_follow;
    QCheckBox* m_oneFileSystem;
    QPushButton* m_stop;
    QLabel* m_status;
    QLabel* m_failures;
    QTableView* m_table;
    bool m_showing = false;  // options being shown: edits are not sent back
};

}  // namespace corvane
