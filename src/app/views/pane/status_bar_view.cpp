/*
 * Keeps two caption labels under a pane: the leading one shows a count taken from the search, the
 * trash or the tab, in that order of priority, and the trailing one shows free space read through
 * a FreeSpaceModel. setTab, setTrash and setSearch wire model signals to updateLeading; the
 * connections to the tab and to the search are parented to throwaway context objects, so replacing
 * either drops all its old connections by deleting one object. Capacity is asked for on listing
 * changes, ended loads and folder changes, and updateFree redraws whenever the model reports
 * capacityChanged. relabel reruns both updates on a language change.
 */
#include "app/views/pane/status_bar_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "app/models/settings/localization_provider.h"
#include "app/models/settings/theme.h"
#include "app/models/settings/counted_text.h"
#include "app/models/search/search_model.h"
#include "app/models/trash/trash_model.h"
#include "app/models/workspace/tab_model.h"

namespace corvane {

StatusBarView::StatusBarView(QWidget* parent, CapacityReader readCapacity)
    : QWidget(parent),
      m_freeSpace(new FreeSpaceModel(std::move(readCapacity), this)),
      m_leading(new QLabel(this)),
      m_free(new QLabel(this))
{
    // Every answer the model reports, for whichever request, redraws the trailing label.
    connect(m_freeSpace, &FreeSpaceModel::capacityChanged, this, &StatusBarView::updateFree);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->addWidget(m_leading);
    layout->addStretch(1);
    layout->addWidget(m_free);

    QFont caption = font();
    // Captions are 85 % of the widget's font size; a 10 pt font gives 8.5 pt.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Theme::standardDark().secondaryForeground);
    for (QLabel* label : {m_leading, m_free}) {
        label->setFont(caption);
        label->setPalette(colours);
    }
    relabel();
}

void StatusBarView::setTab(TabModel* tab)
{
    if (tab == m_tab)
        return;
    // Deleting the old context object disconnects everything tied to the previous tab at once; the
    // first time it is null and the delete does nothing.
    delete m_tabContext;
    m_tabContext = new QObject(this);
    m_tab = tab;
    // The previous tab's capacity is cleared so its number is not shown for the new tab while the
    // new request is outstanding.
    m_freeSpace->reset();
    if (tab) {
        connect(tab, &TabModel::itemsChanged, m_tabContext, [this] {
            updateLeading();
            requestCapacity();
        });
        // A reload that finds the listing unchanged still follows a change
        // somewhere on the volume (a job that wrote into another folder of
        // it), so the free space is read again whenever a load ends.
        connect(tab, &TabModel::isLoadingChanged, m_tabContext, [this] {
            if (m_tab && !m_tab->isLoading())
                requestCapacity();
        });
        // Each of these only changes the count or selection text, so none of them asks for
        // capacity again.
        for (auto signal : {&TabModel::selectionChanged, &TabModel::visibleOrderChanged, &TabModel::isLoadingChanged})
            connect(tab, signal, m_tabContext, [this] { updateLeading(); });
        connect(tab, &TabModel::historyChanged, m_tabContext, [this] {
            updateLeading();
            // The old folder's free space may belong to another volume.
            m_freeSpace->reset();
            requestCapacity();
        });
    }
    // Redraws for the new tab, or empties the leading text when it is null, and asks for its
    // capacity; requestCapacity does nothing without a tab.
    updateLeading();
    updateFree();
    requestCapacity();
}

void StatusBarView::setTrash(TrashModel* trash)
{
    m_trash = trash;
    // The connection is made to the view itself, not to a context object, so it lasts as long as
    // the view.
    connect(trash, &TrashModel::itemsChanged, this, &StatusBarView::updateLeading);
    updateLeading();
}

void StatusBarView::setSearch(SearchModel* search)
{
    if (search == m_search)
        return;
    delete m_searchContext;
    m_searchContext = new QObject(this);
    m_search = search;
    if (search) {
        for (auto signal : {&SearchModel::stateChanged, &SearchModel::resultsReset, &SearchModel::selectionChanged})
            connect(search, signal, m_searchContext, [this] { updateLeading(); });
        connect(search, &SearchModel::resultsAppended, m_searchContext, [this] { updateLeading(); });
    }
    updateLeading();
}

void StatusBarView::changeEvent(QEvent* event)
{
    // Both labels are rebuilt from the current localization, since their texts come from its
    // formats.
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

void StatusBarView::relabel()
{
    const Localization loc = currentLocalization();
    setAccessibleName(loc.text(L10nKey::statusBar));
    updateLeading();
    updateFree();
}

QString StatusBarView::leadingText() const { return m_leading->text(); }
QString StatusBarView::freeText() const { return m_free->text(); }

void StatusBarView::updateLeading()
{
    // A search takes priority: the count is of results, and with a selection the text becomes the
    // selected count, " / ", then the found count, e.g. 3 selected of 40 results reads as the
    // selected format of 3 followed by " / " and the count format of 40.
    if (m_search) {
        const Localization loc = currentLocalization();
        const auto found = static_cast<std::int64_t>(m_search->results().size());
        QString text = formatCount(loc, L10nKey::itemCountFormat, found);
        if (!m_search->selection().empty())
            text = formatCount(loc, L10nKey::itemsSelectedFormat, static_cast<std::int64_t>(m_search->selection().size()))
                   + QStringLiteral(" / ") + text;
        m_leading->setText(text);
        return;
    }
    // In the trash place the count comes from the trash model, not from the tab's listing of the
    // storage folder.
    if (m_tab && m_trash && m_tab->currentDirectory() == TrashModel::placeLocation()) {
        m_leading->setText(
            formatCount(currentLocalization(), L10nKey::itemCountFormat,
                        static_cast<std::int64_t>(m_trash->items().size())));
        return;
    }
    // With no tab, no search and no trash place, the label is emptied.
    m_leading->setText(m_tab ? StatusBarText::leading(*m_tab, currentLocalization()) : QString());
}

void StatusBarView::updateFree()
{
    std::optional<QString> text;
    // Until the model has a capacity nothing is shown: the label is emptied and hidden, and
    // freeText() returns the empty text.
    if (m_tab && m_freeSpace->capacity()) {
        const std::int64_t capacity = *m_freeSpace->capacity();
        // The reader given to StatusBarText ignores its path and returns the one capacity already
        // known.
        text = StatusBarText::freeText(*m_tab, currentLocalization(), [capacity](const Path&) { return capacity; });
    }
    m_free->setText(text.value_or(QString()));
    m_free->setVisible(text.has_value());
}

void StatusBarView::requestCapacity()
{
    // The model is handed the folder the request was made for, which lets it drop an answer for a
    // folder the tab has since left.
    if (m_tab)
        m_freeSpace->request(m_tab->currentDirectory());
}

}  // namespace corvane
