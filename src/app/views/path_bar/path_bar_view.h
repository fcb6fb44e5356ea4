#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>

#include "app/models/settings/localization.h"
#include "app/models/workspace/path_entry_model.h"
#include "core/filesystem/path_clipboard_service.h"

class QCompleter;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace corvane {

class FolderCompletions;
class SearchModel;
class TabModel;

// The bar above a pane's content for one tab's folder: a breadcrumb of
// clickable folder names (scrolled so the current folder stays in view) or a
// field to type or paste a path into, and a button switching between the two.
// The mode belongs to the tab, so each tab keeps its own. The field offers
// the folders of the folder typed so far in a popup (listed off the UI
// thread); Tab completes the name typed as far as it is shared by them, and
// Escape gives up the edit. UI thread only.
class PathBarView : public QWidget {
    Q_OBJECT
public:
    explicit PathBarView(QWidget* parent = nullptr, PathClipboardService resolver = PathClipboardService());

    void setTab(TabModel* tab);
    TabModel* tab() const { return m_tab; }
    void setUiFont(const QFont& font);

    // Switches the tab to the text field, with all of its text selected, and
    // gives it the keyboard focus.
    void editPath();

    QLineEdit* field() const { return m_field; }
    QToolButton* modeButton() const { return m_modeButton; }
    QScrollArea* breadcrumb() const { return m_scroll; }
    // The crumb buttons, root first; the current folder is a label, not a button.
    const QList<QToolButton*>& crumbButtons() const { return m_crumbs; }

    // Resolves the field's text: a folder opens, a file opens its folder with
    // just that file selected; a path that does not exist stays in the field
    // with message() saying so, and blank text puts the current path back.
    // The path is resolved on the background pool; the tab follows once it is.
    void submit();
    // Puts the shown folder back in the field (and the breadcrumb, when the
    // edit began with editPath() there) and emits editCancelled: Escape.
    void cancelEdit();
    // Why the last submitted path was not opened; empty when it was, and
    // again once the field is edited.
    QString message() const;
    QCompleter* completer() const { return m_completer; }

signals:
    // A typed path was opened; the keyboard belongs to the items again.
    void pathOpened();
    // The edit was given up; the keyboard belongs to the items again.
    void editCancelled();
    // A server URI was typed (sftp://, smb://, ...): whoever holds the
    // servers connects and opens it.
    void serverRequested(const QString& uri);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The tab's search while the tab shows its results; null otherwise.
    const SearchModel* shownSearch() const;
    void relabel();
    void apply(const std::optional<PathClipboardService::Resolution>& resolution);
    void showMode();
    void rebuildCrumbs();
    void resetFieldText();
    void relabelModeButton();
    void showMessage(const QString& text);
    bool completeCommonPart();
    bool popupKey(QEvent* event);

    QPointer<TabModel> m_tab;
    QObject* m_tabContext = nullptr;
    PathEntryModel* m_entry;
    QPointer<TabModel> m_submitTab;  // the tab the newest submit was typed for
    QFont m_font;
    QStackedWidget* m_stack;
    QScrollArea* m_scroll;
    QWidget* m_crumbRow;
    QHBoxLayout* m_crumbLayout;
    QList<QToolButton*> m_crumbs;
    QLineEdit* m_field;
    QLabel* m_message;
    QCompleter* m_completer = nullptr;
    FolderCompletions* m_completions;
    bool m_breadcrumbAfterEdit = false;  // editPath() switched from the breadcrumb
    QToolButton* m_modeButton;
};

}  // namespace corvane
