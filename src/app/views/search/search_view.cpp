/*
 * Builds the search pane, which is a bar of fields and option controls over a results table, and
 * keeps both in step with a SearchModel. User edits in the bar go to sendOptions, which gathers
 * them into one Options value for the model. showOptions writes the model's options back into the
 * widgets with m_showing set, so those writes are not sent again. setSearch swaps in a new
 * SearchItemModel for the table and routes the model's state and result signals to updateState for
 * the status and failure labels. relabel fills in every text, at construction and on each language
 * change.
 */
#include "app/views/search/search_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "app/models/search/search_item_model.h"
#include "app/models/settings/error_messages.h"
#include "app/models/settings/localization_provider.h"
#include "app/views/commands/command_actions.h"
#include "app/views/search/flow_layout.h"
#include "core/text/display_name.h"
#include "core/text/text_format.h"

namespace corvane {

namespace {

// Draws the matching line with its match in the highlight colour.
class LineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the cell the style's way with its text removed, then draws the text by hand in three
    // runs so the matched part can sit on a filled box. LineMatchRole holds a QPoint whose x is
    // the match's start and y its length. For "hello world" and (6, 5), "hello " is drawn
    // normally, "world" is drawn in the Base colour over the Link colour, and an empty tail
    // follows.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant match = index.data(SearchItemModel::LineMatchRole);
        if (!match.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // Clearing the text makes drawControl paint only background, selection and focus, and the
        // runs below supply the text.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QPoint range = match.toPoint();
        // This keeps 4 pixels clear on each side, and the clip to this area stops long lines from
        // drawing past the cell.
        const QRect area = opt.rect.adjusted(4, 0, -4, 0);
        const QFontMetrics metrics(opt.font);
        const QString before = text.left(range.x());
        const QString found = text.mid(range.x(), range.y());
        painter->save();
        painter->setClipRect(area);
        int x = area.left();
        // The baseline, shared by all three runs, centres the font's ascent-to-descent box in the
        // cell height.
        const int baseline = area.top() + (area.height() + metrics.ascent() - metrics.descent()) / 2;
        const QColor normal = opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                    : QPalette::Text);
        painter->setPen(normal);
        painter->drawText(x, baseline, before);
        x += metrics.horizontalAdvance(before);
        const int width = metrics.horizontalAdvance(found);
        // The highlight box is inset 2 pixels top and bottom and is exactly as wide as the matched
        // text.
        painter->fillRect(QRect(x, area.top() + 2, width, area.height() - 4), opt.palette.color(QPalette::Link));
        painter->setPen(opt.palette.color(QPalette::Base));
        painter->drawText(x, baseline, found);
        x += width;
        painter->setPen(normal);
        // The tail starts at start plus length, so no character between the match and the tail is
        // skipped or drawn twice.
        painter->drawText(x, baseline, text.mid(range.x() + range.y()));
        painter->restore();
    }
};

// A label and its field, kept together on one row of a flow.
QWidget* labelled(QLabel* label, QWidget* field)
{
    // The group takes the field's parent and has zero margins, so the flow moves label and field
    // as one item and a wrap never splits them.
    auto* group = new QWidget(field->parentWidget());
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addWidget(field);
    label->setBuddy(field);
    return group;
}

QSpinBox* sizeBox(QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    // Values count units of 1000 bytes (see sendOptions), and 0, the lowest value, shows the dash
    // instead of a number.
    box->setRange(0, 1 << 30);
    box->setSpecialValueText(QStringLiteral("–"));  // 0: no limit
    return box;
}

}  // namespace

// Order matters here: buildBar and buildTable create every widget and m_keys before relabel
// reaches them. With no search set yet, updateState leaves the status empty and hides the failure
// label.
SearchView::SearchView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(buildBar());
    buildTable();
    layout->addWidget(m_table, 1);
    relabel();
    updateState();
}

QWidget* SearchView::buildBar()
{
    auto* bar = new QWidget(this);
    m_nameKind = new QComboBox(bar);
    m_name = new QLineEdit(bar);
    m_content = new QLineEdit(bar);
    m_regex = new QCheckBox(bar);
    m_matchCase = new QCheckBox(bar);
    m_stop = new QPushButton(bar);
    m_kind = new QComboBox(bar);
    m_modified = new QComboBox(bar);
    m_minLabel = new QLabel(bar);
    m_minSize = sizeBox(bar);
    m_maxLabel = new QLabel(bar);
    m_maxSize = sizeBox(bar);
    m_hidden = new QCheckBox(bar);
    m_follow = new QCheckBox(bar);
    m_oneFileSystem = new QCheckBox(bar);
    // This is only the look before any search is set, because showOptions later writes the model's
    // value over it.
    m_oneFileSystem->setChecked(true);
    m_status = new QLabel(bar);
    m_failures = new QLabel(bar);
    // The combo boxes get blank items only, and relabel names them by index. sendOptions and
    // showOptions turn these indices into option values, so the counts here must match both.
    for (int i = 0; i < 2; ++i)
        m_nameKind->addItem(QString());
    for (int i = 0; i < 3; ++i)
        m_kind->addItem(QString());
    for (int i = 0; i < 4; ++i)
        m_modified->addItem(QString());

    // The fields take what the pane's width leaves; the options wrap onto
    // as many rows as they need, so none is cut in a narrow pane.
    auto* first = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_nameKind, m_name, m_content, m_stop})
        first->addWidget(w, w == m_name || w == m_content ? 1 : 0);
    auto* options = new FlowLayout;
    options->setSpacing(6);
    for (QWidget* w : std::initializer_list<QWidget*>{m_regex, m_matchCase, m_kind, m_modified,
                                                     labelled(m_minLabel, m_minSize), labelled(m_maxLabel, m_maxSize),
                                                     m_hidden, m_follow, m_oneFileSystem})
        options->addWidget(w);
    auto* third = new QHBoxLayout;
    third->addWidget(m_status, 1);
    third->addWidget(m_failures);
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(first);
    layout->addLayout(options);
    layout->addLayout(third);

    for (QLineEdit* field : {m_name, m_content}) {
        // textEdited fires for typing but not for setText in showOptions. The toggled, index and
        // value signals below do fire on programmatic changes, and they rely on the m_showing
        // check in sendOptions.
        connect(field, &QLineEdit::textEdited, this, &SearchView::sendOptions);
        connect(field, &QLineEdit::returnPressed, this, [this] {
            // m_search is a QPointer, so once the model is gone it reads null and Return does
            // nothing.
            if (m_search)
                m_search->start();
        });
    }
    for (QCheckBox* box : {m_regex, m_matchCase, m_hidden, m_follow, m_oneFileSystem})
        connect(box, &QCheckBox::toggled, this, &SearchView::sendOptions);
    for (QComboBox* box : {m_nameKind, m_kind, m_modified})
        connect(box, &QComboBox::currentIndexChanged, this, &SearchView::sendOptions);
    for (QSpinBox* box : {m_minSize, m_maxSize})
        connect(box, &QSpinBox::valueChanged, this, &SearchView::sendOptions);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_search)
            m_search->stop();
    });
    return bar;
}

void SearchView::buildTable()
{
    m_table = new QTableView(this);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setDragEnabled(true);
    m_table->setDragDropMode(QAbstractItemView::DragOnly);
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setWordWrap(false);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setItemDelegateForColumn(SearchItemModel::LineColumn, new LineDelegate(m_table));
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    // The lambda runs each time a command asks for context, so the context always carries the
    // current language.
    m_keys = new CommandActions(ShortcutScope::view, [this] { return keyContext(); }, this);
    m_keys->attachTo(m_table);
    connect(m_table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit contextMenuRequested(m_table->viewport()->mapToGlobal(pos)); });
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const FileItem* item = m_model != nullptr ? m_model->item(index.row()) : nullptr)
            emit openRequested(*item);
    });
}

void SearchView::setSearch(SearchModel* search)
{
    // Setting the same search again is skipped only when a model already exists. With no model, as
    // at the start or after a null search, the call goes through.
    if (search == m_search && m_model != nullptr)
        return;
    // Dropping the old connections first stops the previous search's signals from reaching
    // updateState or syncSelection.
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_search = search;
    SearchItemModel* old = m_model;
    // The new item model is installed before the old one is deleted, so the table never holds a
    // deleted model.
    m_model = search != nullptr ? new SearchItemModel(search, this) : nullptr;
    m_table->setModel(m_model);
    delete old;
    if (search != nullptr) {
        // The selection model is read after setModel because the table makes a fresh one for each
        // new model. Connecting earlier would follow the discarded one.
        m_connections << connect(search, &SearchModel::stateChanged, this, &SearchView::updateState)
                      << connect(search, &SearchModel::resultsAppended, this, &SearchView::updateState)
                      << connect(search, &SearchModel::resultsReset, this, &SearchView::updateState)
                      << connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                                 &SearchView::syncSelection);
        m_table->setColumnWidth(SearchItemModel::NameColumn, 200);
        m_table->setColumnWidth(SearchItemModel::FolderColumn, 180);
        m_table->setColumnWidth(SearchItemModel::SizeColumn, 80);
        m_table->setColumnWidth(SearchItemModel::ModifiedColumn, 140);
    }
    // showOptions fills the bar from the new search, or from defaults when it is null, and
    // updateState then refreshes the labels.
    showOptions();
    updateState();
}

void SearchView::focusSearchBar()
{
    m_name->setFocus(Qt::OtherFocusReason);
    m_name->selectAll();
}

void SearchView::sendOptions()
{
    // Nothing is sent while showOptions is writing the widgets, because each setter there would
    // otherwise send a half-updated set of options.
    if (!m_search || m_showing)
        return;
    SearchModel::Options options;
    options.name = m_name->text();
    // Index 1 means contains, and any other index means text-or-glob.
    options.nameKind = m_nameKind->currentIndex() == 1 ? NamePattern::Kind::contains : NamePattern::Kind::textOrGlob;
    options.content = m_content->text();
    options.regex = m_regex->isChecked();
    options.matchCase = m_matchCase->isChecked();
    // Sizes are entered in units of 1000 bytes, and 0 leaves the bound empty. For example, 5
    // becomes a minBytes of 5000, and widening to int64 first keeps the product from overflowing
    // int near the top of the range.
    if (m_minSize->value() > 0)
        options.minBytes = std::int64_t{m_minSize->value()} * 1000;
    if (m_maxSize->value() > 0)
        options.maxBytes = std::int64_t{m_maxSize->value()} * 1000;
    // Both casts use the combo index as the enum value, so the item order in buildBar and relabel
    // must follow these enums.
    options.modified = static_cast<SearchModel::Modified>(m_modified->currentIndex());
    options.kinds = static_cast<SearchQuery::Kinds>(m_kind->currentIndex());
    options.hidden = m_hidden->isChecked();
    options.followLinks = m_follow->isChecked();
    options.oneFileSystem = m_oneFileSystem->isChecked();
    m_search->setOptions(options);
}

void SearchView::showOptions()
{
    const SearchModel::Options options = m_search ? m_search->options() : SearchModel::Options{};
    // m_showing stays set through every setter below, so the signals they raise never reach
    // setOptions.
    m_showing = true;
    m_name->setText(options.name);
    m_nameKind->setCurrentIndex(options.nameKind == NamePattern::Kind::contains ? 1 : 0);
    m_content->setText(options.content);
    m_regex->setChecked(options.regex);
    m_matchCase->setChecked(options.matchCase);
    // Bytes go back to units of 1000 by integer division, so 1500 bytes shows as 1, and an empty
    // bound shows as 0, the dash.
    m_minSize->setValue(static_cast<int>(options.minBytes.value_or(0) / 1000));
    m_maxSize->setValue(static_cast<int>(options.maxBytes.value_or(0) / 1000));
    m_modified->setCurrentIndex(static_cast<int>(options.modified));
    m_kind->setCurrentIndex(static_cast<int>(options.kinds));
    m_hidden->setChecked(options.hidden);
    m_follow->setChecked(options.followLinks);
    m_oneFileSystem->setChecked(options.oneFileSystem);
    m_showing = false;
}

void SearchView::updateState()
{
    // The status takes one case in this order: a query error wins over progress, and progress wins
    // over the finished count. With no search the status stays empty.
    const Localization loc = currentLocalization();
    const bool running = m_search && m_search->isRunning();
    m_stop->setEnabled(running);
    QString status;
    if (m_search && m_search->queryError()) {
        status = loc.format(L10nKey::searchBadRegexFormat, *m_search->queryError());
    } else if (running) {
        status = loc.format(L10nKey::searchProgressFormat, static_cast<std::int64_t>(m_search->progress().folders),
                            formatFileSize(static_cast<std::int64_t>(m_search->progress().bytes)));
    } else if (m_search) {
        const auto found = static_cast<std::int64_t>(m_search->results().size());
        // A stopped search always uses the stopped format. Otherwise exactly one result has its
        // own text, and any other count, zero included, uses the count format.
        status = m_search->wasStopped() ? loc.format(L10nKey::searchStoppedFormat, found)
                 : found == 1           ? loc.text(L10nKey::searchFoundOne)
                                        : loc.format(L10nKey::searchFoundFormat, found);
    }
    m_status->setText(status);
    m_status->setAccessibleName(status);
    const std::size_t failed = m_search ? m_search->failures().size() : 0;
    // The label shows only when some paths failed. When it is hidden, its old text and tooltip are
    // left as they were.
    m_failures->setVisible(failed > 0);
    if (failed > 0) {
        m_failures->setText(failed == 1 ? loc.text(L10nKey::searchFailedOne)
                                        : loc.format(L10nKey::searchFailedFormat, static_cast<std::int64_t>(failed)));
        m_failures->setAccessibleName(m_failures->text());
        QStringList lines;
        for (const SearchFailure& failure : m_search->failures()) {
            // The tooltip lists at most 50 failures, while the label's count covers all of them.
            if (lines.size() == 50)
                break;
            // tooComplex gets a search-specific text, and every other error goes through
            // localizedReason.
            const QString reason = failure.error == SearchError::tooComplex ? loc.text(L10nKey::searchTooComplex)
                                                                            : localizedReason(failure.error, loc);
            lines << loc.format(L10nKey::searchFailedItemFormat, displayName(failure.path.native()), reason);
        }
        m_failures->setToolTip(lines.join(u'\n'));
        m_failures->setAccessibleDescription(m_failures->toolTip());
    }
}

void SearchView::syncSelection()
{
    if (!m_search || m_model == nullptr)
        return;
    // The set drops duplicate paths, and rows the model gives no item for are skipped.
    std::set<Path> urls;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows()) {
        if (const FileItem* item = m_model->item(index.row()))
            urls.insert(item->url());
    }
    m_search->setSelection(std::move(urls));
}

const FileItem* SearchView::currentItem() const
{
    // This uses the table's current row rather than the selection, so Return acts on the focused
    // row even when several rows are selected.
    return m_model != nullptr ? m_model->item(m_table->currentIndex().row()) : nullptr;
}

bool SearchView::hasCurrentItem() const
{
    return currentItem() != nullptr;
}

void SearchView::activateCurrentItem()
{
    if (const FileItem* item = currentItem())
        emit revealRequested(item->url());
}

CommandContext SearchView::keyContext()
{
    CommandContext context;
    context.loc = currentLocalization();
    context.page = this;
    return context;
}

void SearchView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

void SearchView::relabel()
{
    if (m_keys)
        m_keys->refresh();  // the page's own commands speak the new language too
    const Localization loc = currentLocalization();
    // Every widget gets the text as its accessible name. Check boxes, buttons and labels also show
    // it as text, line edits show it as a placeholder, and other types get only the name.
    const auto label = [&](QWidget* widget, L10nKey key) {
        widget->setAccessibleName(loc.text(key));
        if (auto* box = qobject_cast<QCheckBox*>(widget))
            box->setText(loc.text(key));
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            button->setText(loc.text(key));
        else if (auto* text = qobject_cast<QLabel*>(widget))
            text->setText(loc.text(key));
        else if (auto* field = qobject_cast<QLineEdit*>(widget))
            field->setPlaceholderText(loc.text(key));
    };
    label(m_name, L10nKey::searchNamePlaceholder);
    label(m_content, L10nKey::searchContentPlaceholder);
    label(m_regex, L10nKey::searchRegex);
    label(m_matchCase, L10nKey::searchMatchCase);
    label(m_stop, L10nKey::searchStop);
    label(m_minLabel, L10nKey::searchMinSize);
    label(m_maxLabel, L10nKey::searchMaxSize);
    label(m_hidden, L10nKey::searchHidden);
    label(m_follow, L10nKey::searchFollowLinks);
    label(m_oneFileSystem, L10nKey::searchOneFileSystem);
    // Spin boxes fall outside the lambda's cases, so they take their names from the keys used by
    // their labels.
    m_minSize->setAccessibleName(loc.text(L10nKey::searchMinSize));
    m_maxSize->setAccessibleName(loc.text(L10nKey::searchMaxSize));
    m_nameKind->setItemText(0, loc.text(L10nKey::searchNameGlob));
    m_nameKind->setItemText(1, loc.text(L10nKey::searchNameContains));
    m_nameKind->setAccessibleName(loc.text(L10nKey::searchNameGlob));
    m_kind->setItemText(0, loc.text(L10nKey::searchKindAll));
    m_kind->setItemText(1, loc.text(L10nKey::searchKindFiles));
    m_kind->setItemText(2, loc.text(L10nKey::searchKindFolders));
    m_kind->setAccessibleName(loc.text(L10nKey::searchKind));
    // Item texts go by index and match the four items created in buildBar and the enum cast in
    // sendOptions.
    const L10nKey modified[] = {L10nKey::searchModifiedAny, L10nKey::searchModifiedDay, L10nKey::searchModifiedWeek,
                                L10nKey::searchModifiedMonth};
    for (int i = 0; i < 4; ++i)
        m_modified->setItemText(i, loc.text(modified[i]));
    m_modified->setAccessibleName(loc.text(L10nKey::searchModified));
    m_table->setAccessibleName(loc.text(L10nKey::searchResults));
    setAccessibleName(loc.text(L10nKey::searchBar));
    // updateState runs last so the status and failure texts are rebuilt in the new language.
    if (m_model != nullptr)
        m_model->relabel();
    updateState();
}

}  // namespace corvane
