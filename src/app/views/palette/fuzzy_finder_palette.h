#pragma once

#include <optional>

#include <QFrame>
#include <QPointer>

#include "app/models/settings/localization.h"
#include "core/listing/file_item.h"

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;

namespace corvane {

class AppSettings;
class FuzzyFinderModel;
class FuzzyResultDelegate;
class FuzzyResultsModel;
class TabModel;

// The fuzzy finder over a pane: a 560-wide panel laid over `overlayArea`
// with a search field, a spinner while the folder is being scanned (then the
// number of results), up to a hundred results (name, and the path below the
// searched folder under it) and, when the scan hit its limit, a notice.
//
// Each open() searches anew below the tab's current folder with a fresh
// FuzzyFinderModel; closing cancels the scan and forgets everything. Keys in
// the search field: Up/Down move the highlight, Return chooses, Escape closes;
// a click on a result chooses it. Choosing reveals the item in the tab and
// closes: a folder is opened; for a file its folder is opened and, once that
// listing is in, the file becomes the tab's only selection.
//
// Scanning and ranking run off the UI thread (see FuzzyFinderModel). The tab
// and the settings must outlive the palette. UI thread only.
class FuzzyFinderPalette : public QFrame {
    Q_OBJECT
public:
    static constexpr int paletteWidth = 560;
    static constexpr int resultsHeight = 320;

    // A child of `overlayArea`, hidden until open().
    FuzzyFinderPalette(TabModel* tab, AppSettings* settings, QWidget* overlayArea);
    ~FuzzyFinderPalette() override;

    bool isOpen() const { return m_model != nullptr; }
    // The search of the current opening; null while closed.
    FuzzyFinderModel* model() const { return m_model; }
    QLineEdit* searchField() const { return m_field; }
    QListView* resultsView() const { return m_results; }
    QLabel* countLabel() const { return m_count; }
    QProgressBar* spinner() const { return m_spinner; }
    QLabel* placeholderLabel() const { return m_placeholder; }
    QLabel* truncationNotice() const { return m_truncated; }

public slots:
    // Shows the palette with an empty field and starts a new scan of the
    // tab's folder; an open palette is closed and opened afresh.
    void open();
    // Closes without a choice (also what Escape does).
    void dismiss();

signals:
    // The palette closed, by any means.
    void closed();
    // The user chose `url`; the pane should become the active one. Emitted
    // before the tab navigates.
    void chosen(const Path& url);
    // The choice is in place: the chosen folder is the tab's folder, or the
    // chosen file is the tab's only selection in its freshly listed folder.
    // The view showing the tab should scroll to it and take the focus.
    void revealed(const Path& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void choose(const FileItem& item);
    void reveal(const FileItem& item);
    void relabel();
    void place();
    void updateHeader();
    void updateResults();
    void updateHighlight();

    QPointer<TabModel> m_tab;
    std::optional<Path> m_revealing;  // the file chosen, until the tab has selected it
    AppSettings* m_settings;
    QWidget* m_overlayArea;
    FuzzyFinderModel* m_model = nullptr;  // a child while open

    QLabel* m_symbol;
    QLineEdit* m_field;
    QProgressBar* m_spinner;
    QLabel* m_count;
    QListView* m_results;
    FuzzyResultsModel* m_rows;
    FuzzyResultDelegate* m_delegate;
    QLabel* m_placeholder;
    QFrame* m_truncatedDivider;
    QLabel* m_truncated;
};

}  // namespace corvane
