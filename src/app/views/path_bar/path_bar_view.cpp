#include "app/models/gio/gvfs_paths.h"
#include "app/views/path_bar/path_bar_view.h"

#include <algorithm>
#include <utility>

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

#include "app/models/items/folder_completions.h"
#include "app/models/search/search_model.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/settings/theme.h"
#include "app/models/trash/trash_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/views/support/symbol_icon.h"
#include "core/paths/path_components.h"

namespace corvane {

namespace {

// The trash place is shown by its own name and address, never by the folder
// that stores it.
const QString trashAddress = QStringLiteral("trash:///");

bool isTrashAddress(const QString& typed)
{
    const QString text = typed.trimmed();
    return text == QStringLiteral("trash:") || text == QStringLiteral("trash:/") || text == trashAddress;
}

}  // namespace

PathBarView::PathBarView(QWidget* parent, PathClipboardService resolver)
    : QWidget(parent), m_entry(new PathEntryModel(std::move(resolver), this)), m_stack(new QStackedWidget(this)),
      m_scroll(new QScrollArea(this)), m_crumbRow(new QWidget), m_crumbLayout(new QHBoxLayout(m_crumbRow)), m_field(new QLineEdit(this)),
      m_modeButton(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 4, 2);
    layout->setSpacing(4);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_modeButton);

    m_crumbLayout->setContentsMargins(0, 0, 0, 0);
    m_crumbLayout->setSpacing(2);
    m_crumbLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_scroll->setWidget(m_crumbRow);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // setWidget turned the row's background on; the pane's tint shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_crumbRow->setAutoFillBackground(false);
    // The current folder sits at the trailing edge; whenever the row's width
    // changes (new folder, resized pane) it is scrolled back into view.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int max) { m_scroll->horizontalScrollBar()->setValue(max); });

    m_stack->addWidget(m_scroll);
    m_stack->addWidget(m_field);
    m_stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_field->setClearButtonEnabled(false);
    connect(m_field, &QLineEdit::returnPressed, this, &PathBarView::submit);
    connect(m_entry, &PathEntryModel::resolved, this,
            [this](const std::optional<PathClipboardService::Resolution>& resolution) {
                if (m_submitTab && m_submitTab == m_tab)
                    apply(resolution);
            });
    m_field->installEventFilter(this);

    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);  // the message quotes what was typed
    m_message->setFocusPolicy(Qt::NoFocus);
    m_message->hide();
    layout->insertWidget(1, m_message);

    m_completions = new FolderCompletions(this);
    m_completer = new QCompleter(m_completions, this);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseSensitive);  // as names on disk are
    m_completer->setModelSorting(QCompleter::CaseSensitivelySortedModel);
    m_completer->setMaxVisibleItems(12);
    m_field->setCompleter(m_completer);
    // While the popup is open the completer hands keys to the field directly,
    // past the field's filter: Tab has to be caught on the popup too.
    m_completer->popup()->installEventFilter(this);
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        showMessage(QString());
        m_completions->setTyped(text);
    });
    // A folder chosen from the popup: its own folders are offered next.
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& text) { m_completions->setTyped(text); });
    connect(m_completions, &FolderCompletions::listed, this, [this] {
        if (!m_field->hasFocus())
            return;
        m_completer->setCompletionPrefix(m_field->text());
        if (m_completer->completionCount() > 0 && m_field->text().contains(u'/'))
            m_completer->complete();
        else
            m_completer->popup()->hide();
    });

    m_modeButton->setAutoRaise(true);
    connect(m_modeButton, &QToolButton::clicked, this, [this] {
        if (m_tab)
            m_tab->togglePathBarMode();
    });
    relabel();
}

void PathBarView::setTab(TabModel* tab)
{
    if (tab == m_tab)
        return;
    delete m_tabContext;
    m_tabContext = new QObject(this);
    m_tab = tab;
    if (tab) {
        connect(tab, &TabModel::historyChanged, m_tabContext, [this] {
            showMessage(QString());
            rebuildCrumbs();
            resetFieldText();
        });
        connect(tab, &TabModel::pathBarModeChanged, m_tabContext, [this] {
            // Unsubmitted edits never survive a switch into the field.
            if (m_tab->pathBarMode() == PathBarMode::text)
                resetFieldText();
            showMode();
        });
    }
    m_breadcrumbAfterEdit = false;
    showMessage(QString());
    rebuildCrumbs();
    resetFieldText();
    showMode();
}

void PathBarView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

const SearchModel* PathBarView::shownSearch() const
{
    return m_tab && SearchModel::isPlace(m_tab->currentDirectory()) ? SearchModel::existing(m_tab) : nullptr;
}

void PathBarView::relabel()
{
    const Localization loc = currentLocalization();
    setAccessibleName(loc.text(L10nKey::pathBar));
    m_field->setPlaceholderText(loc.text(L10nKey::pathFieldPlaceholder));
    m_field->setAccessibleName(loc.text(L10nKey::pathFieldPlaceholder));
    m_completer->popup()->setAccessibleName(loc.text(L10nKey::pathCompletions));
    m_scroll->setAccessibleName(loc.text(L10nKey::pathBar));
    relabelModeButton();
    // The search results' step and the trash's name are texts of the table.
    if (shownSearch() != nullptr || (m_tab && m_tab->currentDirectory() == TrashModel::placeLocation()))
        rebuildCrumbs();
}

void PathBarView::setUiFont(const QFont& font)
{
    m_font = font;
    m_field->setFont(font);
    rebuildCrumbs();
    showMode();  // the bar's height follows the font
}

void PathBarView::editPath()
{
    if (!m_tab)
        return;
    m_breadcrumbAfterEdit = m_tab->pathBarMode() == PathBarMode::breadcrumb;
    m_tab->setPathBarMode(PathBarMode::text);
    resetFieldText();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}


void PathBarView::submit()
{
    if (!m_tab)
        return;
    if (isTrashAddress(m_field->text())) {
        m_breadcrumbAfterEdit = false;
        m_tab->navigate(TrashModel::placeLocation());
        resetFieldText();
        emit pathOpened();
        return;
    }
    if (GvfsPaths::isServerUri(m_field->text())) {
        m_breadcrumbAfterEdit = false;
        emit serverRequested(m_field->text().trimmed());
        emit pathOpened();
        return;
    }
    // Only the newest submit is answered, and applied only to its own tab.
    m_submitTab = m_tab;
    m_entry->resolve(m_field->text().toUtf8());
}

void PathBarView::cancelEdit()
{
    m_entry->cancel();  // an answer still on its way is given up too
    m_completer->popup()->hide();
    showMessage(QString());
    resetFieldText();
    if (m_tab && std::exchange(m_breadcrumbAfterEdit, false))
        m_tab->setPathBarMode(PathBarMode::breadcrumb);
    emit editCancelled();
}

QString PathBarView::message() const
{
    return m_message->isHidden() ? QString() : m_message->text();
}

void PathBarView::showMessage(const QString& text)
{
    m_message->setText(text);
    m_message->setAccessibleName(text);
    m_message->setVisible(!text.isEmpty());
    m_field->setToolTip(text);
}

bool PathBarView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_completer != nullptr && watched == m_completer->popup())
        return popupKey(event) || QWidget::eventFilter(watched, event);
    if (watched != m_field || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain || (key->key() != Qt::Key_Escape && key->key() != Qt::Key_Tab))
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // the field's, not a window command's
        return false;
    }
    if (key->key() == Qt::Key_Escape) {
        cancelEdit();
        return true;
    }
    return completeCommonPart();  // Tab moves on when there is nothing to complete
}

// Tab with the completion popup open completes, as in the field.
bool PathBarView::popupKey(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Tab || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    return completeCommonPart();
}

// Extends the typed text as far as every folder it may name agrees: the whole
// name when only one does.
bool PathBarView::completeCommonPart()
{
    const QString typed = m_field->text();
    m_completer->setCompletionPrefix(typed);
    const int count = m_completer->completionCount();
    if (count == 0)
        return false;
    QString common;
    for (int row = 0; row < count; ++row) {
        m_completer->setCurrentRow(row);
        const QString candidate = m_completer->currentCompletion();
        if (row == 0) {
            common = candidate;
            continue;
        }
        qsizetype same = 0;
        while (same < common.size() && same < candidate.size() && common[same] == candidate[same])
            ++same;
        common.truncate(same);
    }
    if (common.size() <= typed.size())
        return true;  // nothing to add; the popup shows the choices
    m_field->setText(common);
    m_completions->setTyped(common);
    return true;
}

void PathBarView::apply(const std::optional<PathClipboardService::Resolution>& resolution)
{
    using Kind = PathClipboardService::Resolution::Kind;
    if (!resolution) {
        resetFieldText();  // blank text
        return;
    }
    if (resolution->kind() == Kind::notFound) {
        // The text stays to be corrected, and the field says what is wrong.
        const Localization loc = currentLocalization();
        showMessage(loc.format(L10nKey::errorItemFormat, m_field->text().trimmed(), loc.text(L10nKey::reasonNoSuchItem)));
        return;
    }
    showMessage(QString());
    m_breadcrumbAfterEdit = false;
    if (resolution->kind() == Kind::directory) {
        m_tab->navigate(resolution->url());
    } else {
        m_tab->navigate(resolution->parent());
        m_tab->setSelection({resolution->url()});
    }
    // Navigating to the folder already shown leaves the history alone, so
    // the field would otherwise keep the typed text.
    resetFieldText();
    emit pathOpened();
}

void PathBarView::showMode()
{
    const bool text = m_tab && m_tab->pathBarMode() == PathBarMode::text;
    m_stack->setCurrentWidget(text ? static_cast<QWidget*>(m_field) : m_scroll);
    // One height for both pages, so switching does not move the rows below.
    // The scroll area would report the row's size from before a font change.
    m_crumbRow->adjustSize();
    m_stack->setFixedHeight(std::max(m_field->sizeHint().height(), m_crumbRow->sizeHint().height()));
    relabelModeButton();
}

void PathBarView::relabelModeButton()
{
    const bool text = m_tab && m_tab->pathBarMode() == PathBarMode::text;
    const QColor accent = Theme::standardDark().accent;
    SymbolIcon::apply(m_modeButton, text ? QStringLiteral("rectangle.split.3x1") : QStringLiteral("character.cursor.ibeam"),
                      accent);
    const QString help =
        currentLocalization().text(text ? L10nKey::pathBarSwitchToBreadcrumb : L10nKey::pathBarSwitchToText);
    m_modeButton->setToolTip(help);
    m_modeButton->setAccessibleName(help);
}

void PathBarView::rebuildCrumbs()
{
    // Later, not now: the click that got us here may come from a crumb.
    while (QLayoutItem* item = m_crumbLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_crumbs.clear();
    if (!m_tab)
        return;
    auto crumbs = PathComponentsBuilder::components(m_tab->currentDirectory());
    const bool atTrash = m_tab->currentDirectory() == TrashModel::placeLocation();
    if (atTrash)
        crumbs.erase(crumbs.begin(), crumbs.end() - 1);
    // Search results are shown as a last step below the folder searched.
    const SearchModel* search = shownSearch();
    if (search != nullptr) {
        crumbs = PathComponentsBuilder::components(search->root());
        crumbs.emplace_back();
    }
    // A server's folder starts at its address, not at the FUSE folders above it.
    const auto remote = GvfsPaths::locate(search != nullptr ? search->root() : m_tab->currentDirectory());
    QString rootName;
    if (remote) {
        std::erase_if(crumbs, [&](const auto& crumb) {
            return !crumb.url.empty() && crumb.url.native().size() < remote->mountFolder.native().size();
        });
        rootName = QUrl::fromPercentEncoding(remote->rootUri.toLatin1());
    }
    for (std::size_t i = 0; i < crumbs.size(); ++i) {
        if (i > 0) {
            auto* chevron = new QLabel(m_crumbRow);
            const QIcon icon = SymbolIcon::icon(QStringLiteral("chevron.right"), Theme::standardDark().secondaryForeground);
            if (icon.isNull())
                chevron->setText(SymbolIcon::glyph(QStringLiteral("chevron.right")));
            else
                chevron->setPixmap(icon.pixmap(QSize(10, 10), devicePixelRatioF()));
            m_crumbLayout->addWidget(chevron);
        }
        const bool results = search != nullptr && i + 1 == crumbs.size();
        const QString name = results                ? currentLocalization().text(L10nKey::searchResults)
                             : atTrash          ? currentLocalization().text(L10nKey::trashPlace)
                             : remote && i == 0 ? rootName
                                                : crumbs[i].displayName();
        if (i + 1 == crumbs.size()) {
            auto* current = new QLabel(m_crumbRow);
            current->setTextFormat(Qt::PlainText);  // names may contain markup characters
            current->setText(name);
            QFont bold = m_font;
            bold.setWeight(QFont::DemiBold);
            current->setFont(bold);
            current->setAccessibleName(name);
            current->setContentsMargins(4, 0, 0, 0);
            m_crumbLayout->addWidget(current);
            break;
        }
        auto* crumb = new QToolButton(m_crumbRow);
        crumb->setText(name);
        crumb->setAccessibleName(name);
        crumb->setFont(m_font);
        crumb->setAutoRaise(true);
        crumb->setFocusPolicy(Qt::NoFocus);
        const Path url = crumbs[i].url;
        connect(crumb, &QToolButton::clicked, this, [this, url] {
            if (m_tab)
                m_tab->navigate(url);
        });
        m_crumbLayout->addWidget(crumb);
        m_crumbs.append(crumb);
    }
    m_crumbRow->adjustSize();
}

void PathBarView::resetFieldText()
{
    if (!m_tab) {
        m_field->setText(QString());
        return;
    }
    if (m_tab->currentDirectory() == TrashModel::placeLocation()) {
        m_field->setText(trashAddress);
        return;
    }
    const SearchModel* search = shownSearch();
    const Path shown = search != nullptr ? search->root() : m_tab->currentDirectory();
    const auto remote = GvfsPaths::locate(shown);
    m_field->setText(remote ? remote->displayUri() : editablePath(shown));
}

}  // namespace corvane
