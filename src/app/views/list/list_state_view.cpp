/*
 * Builds an overlay that stacks a symbol, a bold title, a wrapped explanation and an indeterminate
 * busy bar, and lets show() pick which of them appear for a ListState. The view starts hidden.
 * show(rows) hides it and clears its accessible names. Any other state fills the labels, shows the
 * view and raises it above its siblings. The getters read back the label texts and whether the
 * busy bar is shown.
 */
#include "app/views/list/list_state_view.h"

#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace corvane {

ListStateView::ListStateView(QWidget* parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_title(new QLabel(this)), m_explanation(new QLabel(this)),
      m_busy(new QProgressBar(this))
{
    // Mouse events pass to whatever lies beneath the overlay.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    // This stretch and the one at the end are equal, so the block sits vertically centred.
    layout->addStretch(1);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    // The full width, text centred: a centred word-wrapped label is given its
    // one-line height and loses the rest of a long reason.
    layout->addWidget(m_explanation);
    layout->addWidget(m_busy, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    // The title is 1.2 times the default size, so 10 pt becomes 12 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    m_title->setFont(titleFont);
    m_explanation->setWordWrap(true);
    m_explanation->setAlignment(Qt::AlignHCenter);
    m_explanation->setForegroundRole(QPalette::PlaceholderText);
    m_busy->setRange(0, 0);  // indeterminate
    m_busy->setTextVisible(false);
    m_busy->setFixedWidth(120);
    // Stays hidden until show() is called with a state other than rows.
    hide();
}

QString ListStateView::title() const
{
    return m_title->text();
}

QString ListStateView::explanation() const
{
    return m_explanation->text();
}

bool ListStateView::busyShown() const
{
    // Reads the bar's own hidden flag, so it reports what show() set even while this whole view is
    // hidden.
    return !m_busy->isHidden();
}

void ListStateView::show(ListState state, const QString& title, const QString& explanation)
{
    m_state = state;
    if (state == ListState::rows) {
        // Nothing left to name: a later language switch must not find the
        // last state's words here.
        setAccessibleName(QString());
        m_busy->setAccessibleName(QString());
        hide();
        return;
    }
    // Error gets the warning symbol and noMatches the search symbol; empty and loading get the
    // folder symbol, though loading hides it at once.
    const char* symbol = state == ListState::error ? "dialog-warning"
                         : state == ListState::noMatches ? "edit-find"
                                                         : "folder";
    const bool loading = state == ListState::loading;
    m_symbol->setPixmap(QIcon::fromTheme(QString::fromLatin1(symbol)).pixmap(48));
    m_symbol->setVisible(!loading);
    // While loading, the title is not shown as text; it becomes the busy bar's accessible name
    // instead.
    m_title->setText(loading ? QString() : title);
    m_title->setVisible(!loading);
    m_explanation->setText(explanation);
    // The explanation appears only outside loading and only when it has text.
    m_explanation->setVisible(!loading && !explanation.isEmpty());
    m_busy->setVisible(loading);
    m_busy->setAccessibleName(loading ? title : QString());
    setAccessibleName(title);
    QWidget::show();
    // Raised so it is drawn above the list it covers.
    raise();
}

}  // namespace corvane
