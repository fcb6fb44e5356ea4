/*
 * Lays out the two panes by hand: relayout sets each child's geometry from the width, the split
 * fraction and the right-pane setting, and runs on resize, on show and on changes to those
 * settings. DividerHandle turns a left-button press and the moves after it into dragStarted,
 * dragged and dragEnded, measuring travel from the press point. WorkspaceView turns that travel
 * into a new split fraction stored in settings, whose change signal triggers relayout. It also
 * pushes the hidden-files setting into the workspace.
 */
#include "app/views/shell/workspace_view.h"

#include <cmath>

#include <QEvent>
#include <QMouseEvent>

#include "app/models/settings/app_settings.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/settings/theme.h"
#include "app/models/workspace/workspace_model.h"
#include "core/listing/layout_helpers.h"

namespace corvane {

DividerHandle::DividerHandle(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::SplitHCursor);
    // The handle paints no background, so the divider line under it stays visible.
    setAttribute(Qt::WA_NoSystemBackground);
    relabel();
}

void DividerHandle::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

void DividerHandle::relabel()
{
    setAccessibleName(currentLocalization().text(L10nKey::paneDivider));
}

void DividerHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Global coordinates keep the travel correct while the handle moves under the pointer as the
    // panes relayout.
    m_pressX = event->globalPosition().x();
    emit dragStarted();
}

void DividerHandle::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without a recorded left press, such as hovering, are ignored. For a press at x 500, a
    // move to 497 emits -3, while a move to 500.4 emits nothing.
    if (!m_pressX)
        return;
    const double translation = event->globalPosition().x() - *m_pressX;
    // A drag starts once the pointer has moved at least one point.
    if (std::abs(translation) >= 1)
        emit dragged(translation);
}

void DividerHandle::mouseReleaseEvent(QMouseEvent*)
{
    // Clears the press and tells whether there was one; a release without a recorded press emits
    // nothing.
    if (!std::exchange(m_pressX, std::nullopt))
        return;
    emit dragEnded();
}

WorkspaceView::WorkspaceView(WorkspaceModel* workspace, AppSettings* settings, QWidget* left, QWidget* right,
                             QWidget* parent)
    : QWidget(parent),
      m_workspace(workspace),
      m_settings(settings),
      m_left(left),
      m_right(right),
      m_divider(new QWidget(this)),
      m_handle(new DividerHandle(this))
{
    // The pane widgets are reparented here and positioned only by relayout.
    m_left->setParent(this);
    m_right->setParent(this);
    m_divider->setAutoFillBackground(true);
    QPalette palette = m_divider->palette();
    palette.setColor(QPalette::Window, Theme::standardDark().divider);
    m_divider->setPalette(palette);
    m_handle->raise();
    setMinimumWidth(static_cast<int>(minPane));

    connect(m_handle, &DividerHandle::dragStarted, this, &WorkspaceView::beginDrag);
    connect(m_handle, &DividerHandle::dragged, this, &WorkspaceView::dragBy);
    connect(m_handle, &DividerHandle::dragEnded, this, &WorkspaceView::endDrag);
    connect(m_settings, &AppSettings::paneSplitFractionChanged, this, &WorkspaceView::relayout);
    connect(m_settings, &AppSettings::rightPaneHiddenChanged, this, &WorkspaceView::relayout);
    connect(m_settings, &AppSettings::showHiddenChanged, this, &WorkspaceView::pushShowHidden);
}

// The start fraction is captured at the first dragBy, so every move applies its whole travel to
// the fraction from the start of the drag instead of adding up: moves of +10 and then +20 are both
// measured from the same starting fraction.
void WorkspaceView::beginDrag() { m_dragStartFraction.reset(); }

void WorkspaceView::dragBy(double translation)
{
    const double total = width();
    if (!m_dragStartFraction)
        m_dragStartFraction = m_settings->paneSplitFraction();
    // When draggedFraction yields nothing, the setting is left unchanged.
    if (const auto fraction = PaneLayout::draggedFraction(*m_dragStartFraction, translation, total, minPane))
        m_settings->setPaneSplitFraction(*fraction);
}

void WorkspaceView::endDrag() { m_dragStartFraction.reset(); }

void WorkspaceView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void WorkspaceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Pushed on the first show only; later changes arrive through showHiddenChanged.
    if (!std::exchange(m_shownOnce, true))
        pushShowHidden();
    relayout();
}

void WorkspaceView::pushShowHidden()
{
    // Only a change re-lists the tabs, so the first show costs no second listing.
    if (m_workspace->showHidden() != m_settings->showHidden())
        m_workspace->applyShowHidden(m_settings->showHidden());
}

void WorkspaceView::relayout()
{
    const int total = width();
    // Both panes show only when the right pane isn't hidden and the workspace has at least two
    // panes.
    const bool both = !m_settings->rightPaneHidden() && m_workspace->panes().size() >= 2;
    m_right->setVisible(both);
    m_divider->setVisible(both);
    m_handle->setVisible(both);
    if (!both) {
        m_left->setGeometry(0, 0, total, height());
        return;
    }
    // For a width of 1001 and a left width of 500, the left pane spans 0 to 500, the divider sits
    // at x 500, the right pane starts at 501 and is 500 wide, and the 8-wide handle covers 496 to
    // 504, centered on the line; std::max keeps the right width from going negative.
    const int left = static_cast<int>(std::lround(PaneLayout::leftWidth(total, m_settings->paneSplitFraction(), minPane)));
    m_left->setGeometry(0, 0, left, height());
    m_divider->setGeometry(left, 0, 1, height());
    m_right->setGeometry(left + 1, 0, std::max(0, total - left - 1), height());
    m_handle->setGeometry(left - 4, 0, 8, height());
    m_handle->raise();
}

}  // namespace corvane
