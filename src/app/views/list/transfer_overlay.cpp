/*
 * Shows a floating panel with a progress bar, a count label and a cancel button, all driven by
 * PaneActions. Every transferProgressChanged signal calls refresh(), and the cancel button calls
 * cancelTransfer. refresh() hides the panel unless the reported transfer has at least two items.
 * Otherwise it sets the bar, formats the done/total text, resizes the panel and re-centres it
 * along the parent's bottom edge. Signal-driven refreshes use the format string that relabel()
 * caches, so relabel() has to run before they need text.
 */
#include "app/views/list/transfer_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include "app/models/actions/pane_actions.h"
#include "app/models/settings/localization.h"

namespace corvane {

TransferOverlay::TransferOverlay(PaneActions* actions, QWidget* parent)
    : QWidget(parent), m_actions(actions), m_bar(new QProgressBar(this)), m_label(new QLabel(this)),
      m_cancel(new QPushButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(m_bar);
    layout->addWidget(m_label);
    layout->addWidget(m_cancel);
    m_bar->setFixedWidth(120);
    m_bar->setTextVisible(false);
    m_cancel->setFocusPolicy(Qt::NoFocus);
    connect(m_cancel, &QPushButton::clicked, m_actions, [this] { m_actions->cancelTransfer(); });
    connect(m_actions, &PaneActions::transferProgressChanged, this, [this] { refresh(); });
    hide();
}

void TransferOverlay::relabel(const Localization& loc)
{
    m_cancel->setText(loc.text(L10nKey::cancel));
    m_cancel->setAccessibleName(loc.text(L10nKey::cancel));
    // Cached for the signal-driven refreshes, which have no Localization to hand.
    m_format = loc.text(L10nKey::transferProgressFormat);
    refresh(&loc);
}

void TransferOverlay::refresh(const Localization* loc)
{
    const auto& progress = m_actions->transferProgress();
    // With no transfer, or with a total of 0 or 1, the panel stays hidden.
    if (!progress || progress->total < 2) {
        hide();
        return;
    }
    m_bar->setRange(0, progress->total);
    m_bar->setValue(progress->done);
    // Without a Localization, the first arg() fills the lowest-numbered placeholder of the cached
    // format with done, and the second fills the next with total.
    const QString text = loc != nullptr ? loc->format(L10nKey::transferProgressFormat, progress->done, progress->total)
                                        : m_format.arg(progress->done).arg(progress->total);
    m_label->setText(text);
    m_bar->setAccessibleName(text);
    adjustSize();
    if (QWidget* host = parentWidget())
        move((host->width() - width()) / 2, host->height() - height() - 12);
    show();
    raise();
}

void TransferOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Window));
    // The half-pixel inset keeps the antialiased 8 px corners inside the widget's rect.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

}  // namespace corvane
