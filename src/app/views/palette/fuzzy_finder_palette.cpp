/*
 * Implements the fuzzy finder panel. The constructor builds the header row, a results list with a
 * placeholder stacked in the same grid cell, and a truncation notice. It also filters resize
 * events on the overlay area and key events on the search field. open() creates a FuzzyFinderModel
 * child and wires its signals and the field's edits to refresh the header, the rows and the
 * highlight, then starts the scan. dismiss() cancels that model, cuts its connections, deletes it
 * later and clears the rows. Choosing an item reveals it through the tab; for a file, m_revealing
 * holds the url until the tab's matching revealed signal is passed on.
 */
#include "app/views/palette/fuzzy_finder_palette.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/models/finder/fuzzy_finder_model.h"
#include "app/models/settings/app_settings.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/settings/theme.h"
#include "app/models/workspace/tab_model.h"
#include "app/views/palette/fuzzy_results_model.h"
#include "app/models/settings/counted_text.h"

namespace corvane {

namespace {

// Passed to each new model as its delay before acting on query changes.
constexpr auto queryDebounce = std::chrono::milliseconds(120);

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette pal = line->palette();
    pal.setColor(QPalette::WindowText, Theme::standardDark().divider);
    line->setPalette(pal);
    return line;
}

QLabel* secondaryLabel(QWidget* parent, qreal scale)
{
    auto* label = new QLabel(parent);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Theme::standardDark().secondaryForeground);
    label->setPalette(pal);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    return label;
}

}  // namespace

FuzzyFinderPalette::FuzzyFinderPalette(TabModel* tab, AppSettings* settings, QWidget* overlayArea)
    : QFrame(overlayArea), m_tab(tab), m_settings(settings), m_overlayArea(overlayArea)
{
    const Theme& theme = Theme::standardDark();
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme.background);
    setPalette(pal);
    setFixedWidth(paletteWidth);
    // The rounded panel; the style sheet touches only this frame.
    setObjectName(QStringLiteral("fuzzyFinderPalette"));
    // The object-name selector confines the border and radius to this frame, leaving the child
    // widgets unstyled.
    setStyleSheet(QStringLiteral("#fuzzyFinderPalette { border: 1px solid %1; border-radius: 10px; background: %2; }")
                      .arg(theme.divider.name(QColor::HexArgb), theme.background.name()));

    m_symbol = new QLabel(this);
    m_symbol->setPixmap(QIcon::fromTheme(QStringLiteral("edit-find")).pixmap(16, 16));
    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    // Lets eventFilter claim the navigation keys before the line edit handles them.
    m_field->installEventFilter(this);
    m_spinner = new QProgressBar(this);
    // A range of 0..0 makes the bar indeterminate, so it serves as a spinner.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(40, 6);
    m_count = secondaryLabel(this, 0.85);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 10);
    header->addWidget(m_symbol);
    header->addWidget(m_field, 1);
    header->addWidget(m_spinner);
    header->addWidget(m_count);

    m_rows = new FuzzyResultsModel(this);
    m_delegate = new FuzzyResultDelegate(this);
    m_results = new QListView(this);
    m_results->setModel(m_rows);
    m_results->setItemDelegate(m_delegate);
    m_results->setFocusPolicy(Qt::NoFocus);
    m_results->setSelectionMode(QAbstractItemView::NoSelection);
    m_results->setUniformItemSizes(true);
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fixed height keeps the panel the same size however many results there are.
    m_results->setFixedHeight(resultsHeight);
    if (m_tab) {
        // Only the tab reveal that matches the pending file is passed on; other reveals of the tab
        // are ignored.
        connect(m_tab, &TabModel::revealed, this, [this](const Path& url) {
            if (m_revealing == url) {
                m_revealing.reset();
                emit revealed(url);
            }
        });
    }
    connect(m_results, &QListView::clicked, this, [this](const QModelIndex& index) {
        // itemAt gives null for a row out of range, so a stale click does nothing.
        if (const FileItem* item = m_rows->itemAt(index.row()))
            choose(*item);
    });
    m_placeholder = secondaryLabel(this, 1.0);
    m_placeholder->setAlignment(Qt::AlignCenter);
    // The placeholder lies over the list, so clicks must pass through it to the list.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* resultsArea = new QGridLayout;
    resultsArea->addWidget(m_results, 0, 0);
    // Same grid cell as the list, so the placeholder text is centred over the results area.
    resultsArea->addWidget(m_placeholder, 0, 0, Qt::AlignCenter);

    m_truncatedDivider = divider(this);
    m_truncated = secondaryLabel(this, 0.85);
    m_truncated->setAlignment(Qt::AlignCenter);
    m_truncated->setContentsMargins(0, 6, 0, 6);

    auto* layout = new QVBoxLayout(this);
    // The 1 px margins keep the children inside the style sheet's border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(divider(this));
    layout->addLayout(resultsArea);
    layout->addWidget(m_truncatedDivider);
    layout->addWidget(m_truncated);

    if (m_settings)
        connect(m_settings, &AppSettings::uiFontChanged, this, &FuzzyFinderPalette::relabel);
    // Resizes of the overlay area re-place the panel (see eventFilter).
    overlayArea->installEventFilter(this);
    relabel();
    hide();
}

FuzzyFinderPalette::~FuzzyFinderPalette()
{
    // A palette destroyed while open stops its scan first.
    if (m_model)
        m_model->cancel();
}

void FuzzyFinderPalette::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QFrame::changeEvent(event);
}

void FuzzyFinderPalette::relabel()
{
    const Localization loc = currentLocalization();
    // Without settings the default QFont is used.
    const QFont font = m_settings ? m_settings->uiFont() : QFont();
    m_field->setFont(font);
    m_delegate->setNameFont(font);
    m_field->setPlaceholderText(loc.text(L10nKey::fuzzyFinderPlaceholder));
    m_field->setAccessibleName(loc.text(L10nKey::fuzzyFinderPlaceholder));
    m_results->setAccessibleName(loc.text(L10nKey::fuzzyResultsName));
    m_spinner->setAccessibleName(loc.text(L10nKey::fuzzyScanning));
    m_truncated->setText(loc.text(L10nKey::fuzzyTruncated));
    setAccessibleName(loc.text(L10nKey::fuzzyFinderName));
    updateHeader();
    updateResults();
    // Row heights come from the delegate's name font, so the view must lay its items out again
    // after a font change.
    m_results->doItemsLayout();
}

void FuzzyFinderPalette::open()
{
    // Reopening goes through dismiss(), so closed() is emitted before the new search starts.
    if (isOpen())
        dismiss();
    if (!m_tab)
        return;
    // The model is a child of the palette, so it goes with it if it is never dismissed.
    m_model = new FuzzyFinderModel(m_tab->currentDirectory(), m_tab->showHidden(), queryDebounce, this);
    connect(m_model, &FuzzyFinderModel::isScanningChanged, this, [this] {
        updateHeader();
        updateResults();
    });
    connect(m_model, &FuzzyFinderModel::resultsChanged, this, [this] {
        m_rows->setResults(m_model->results(), m_model->rootPrefix());
        updateHeader();
        updateResults();
    });
    connect(m_model, &FuzzyFinderModel::truncatedChanged, this, &FuzzyFinderPalette::updateResults);
    connect(m_model, &FuzzyFinderModel::selectedIndexChanged, this, &FuzzyFinderPalette::updateHighlight);
    m_field->clear();
    // The model is the connection's context, so this connection ends when the model is deleted;
    // textEdited fires only for user edits, not for clear().
    connect(m_field, &QLineEdit::textEdited, m_model, [this](const QString& text) {
        m_model->setQuery(text);
        m_model->rank(true);
        updateResults();
    });
    // Rows from an earlier opening are dropped before the panel shows.
    m_rows->setResults({}, {});
    place();
    show();
    raise();
    m_field->setFocus(Qt::PopupFocusReason);
    // The scan starts only after every connection is made, so its first signals reach the palette.
    m_model->start();
    updateHeader();
    updateResults();
}

void FuzzyFinderPalette::dismiss()
{
    if (!m_model)
        return;
    m_model->cancel();
    // Cuts the model-to-palette and field-to-model connections first, so the model that is still
    // pending deletion cannot update or be queried by the closed palette.
    m_model->disconnect(this);
    m_field->disconnect(m_model);
    m_model->deleteLater();
    // Cleared at once so isOpen() reports closed before the deferred deletion happens.
    m_model = nullptr;
    m_rows->setResults({}, {});
    hide();
    emit closed();
}

void FuzzyFinderPalette::choose(const FileItem& item)
{
    const FileItem chosenItem = item;  // the rows go when the palette closes
    reveal(chosenItem);
    // dismiss() leaves m_revealing set, so the tab's later revealed signal for a chosen file still
    // gets through after closing.
    dismiss();
}

void FuzzyFinderPalette::reveal(const FileItem& item)
{
    if (!m_tab)
        return;
    // Emitted before any navigation, so the pane can become active first.
    emit chosen(item.url());
    if (item.isDirectory) {
        // A folder is in place as soon as the tab navigates, so revealed follows immediately.
        m_tab->navigate(item.url());
        emit revealed(item.url());
        return;
    }
    // The tab selects the file once its folder is listed (and gives up if it
    // moves elsewhere first); revealed follows from there.
    m_revealing = item.url();
    m_tab->reveal(item.url());
}

void FuzzyFinderPalette::place()
{
    // 560 wide, but never wider than the pane it lies over.
    setFixedWidth(std::min(paletteWidth, std::max(240, m_overlayArea->width() - 16)));
    adjustSize();
    const int x = std::max(0, (m_overlayArea->width() - width()) / 2);
    // Half the leftover height, capped at 48; a 400 px palette in a 600 px area gets y = min(48,
    // 100) = 48, and in a 450 px area gets y = 25.
    const int y = std::min(48, std::max(0, m_overlayArea->height() - height()) / 2);
    move(x, y);
}

void FuzzyFinderPalette::updateHeader()
{
    // The spinner and the count take turns: the spinner while scanning, the count once the scan
    // ends.
    const bool scanning = m_model && m_model->isScanning();
    m_spinner->setVisible(scanning);
    m_count->setVisible(!scanning);
    const int count = m_model ? static_cast<int>(m_model->results().size()) : 0;
    // With no model the count reads as zero items.
    m_count->setText(formatCount(currentLocalization(), L10nKey::itemCountFormat, count));
}

void FuzzyFinderPalette::updateResults()
{
    const bool empty = !m_model || m_model->results().empty();
    const bool scanning = m_model && m_model->isScanning();
    QString text;
    // The placeholder appears only when there are no results and no scan is running; an empty
    // field asks the user to type, otherwise it reports no matches.
    if (empty && !scanning)
        text = currentLocalization().text(m_field->text().isEmpty() ? L10nKey::fuzzyTypeToSearch : L10nKey::noMatches);
    m_placeholder->setText(text);
    m_placeholder->setVisible(!text.isEmpty());
    const bool truncated = m_model && m_model->truncated();
    m_truncatedDivider->setVisible(truncated);
    m_truncated->setVisible(truncated);
    updateHighlight();
    // The truncation notice may have appeared or gone, changing the panel's height, so a visible
    // panel is re-placed.
    if (isVisible())
        place();
}

void FuzzyFinderPalette::updateHighlight()
{
    // With no selected item the highlight is cleared with row -1.
    if (!m_model || !m_model->selectedItem()) {
        m_rows->setHighlighted(-1);
        return;
    }
    const int row = m_model->selectedIndex();
    m_rows->setHighlighted(row);
    // EnsureVisible scrolls only as far as needed to bring the highlighted row into view.
    m_results->scrollTo(m_rows->index(row), QAbstractItemView::EnsureVisible);
}

bool FuzzyFinderPalette::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false lets the overlay area still handle its own resize.
    if (watched == m_overlayArea && event->type() == QEvent::Resize && isVisible()) {
        place();
        return false;
    }
    // Only key presses and shortcut overrides in the search field are examined; everything else
    // takes the normal path.
    if (watched != m_field || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QFrame::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ours = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Return
        || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
    if (!ours)
        return QFrame::eventFilter(watched, event);
    // Accepting the override stops window shortcuts on these keys and makes Qt deliver them as
    // ordinary key presses, which are handled below.
    if (event->type() == QEvent::ShortcutOverride) {
        // These keys belong to the palette, whatever the window's commands say.
        event->accept();
        return true;
    }
    // With no model the keys are still swallowed, so the field never acts on them.
    if (!m_model)
        return true;
    switch (key->key()) {
    case Qt::Key_Up:
        m_model->moveSelection(-1);
        break;
    case Qt::Key_Down:
        m_model->moveSelection(1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // choose() copies the item, because dismiss() destroys the model that produced it.
        if (const std::optional<FileItem> item = m_model->selectedItem())
            choose(*item);
        break;
    case Qt::Key_Escape:
        dismiss();
        break;
    }
    // Every handled key is consumed, so the line edit never sees Up, Down, Return, Enter or
    // Escape.
    return true;
}

}  // namespace corvane
