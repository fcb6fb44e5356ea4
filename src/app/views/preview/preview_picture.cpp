/*
 * Draws the preview's picture centred at its fitted size. setPicture stores the image and its
 * natural size and drops the cached pixmap. pictureRect fits that size into the widget, and
 * shownPixmap rescales the image only when the fitted size or the device pixel ratio no longer
 * matches the cache, so paint and resize reuse it.
 */
#include "app/views/preview/preview_picture.h"

#include <QPainter>

#include "app/models/preview/preview_content.h"

namespace corvane {

PreviewPicture::PreviewPicture(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(1, 1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void PreviewPicture::setPicture(const QImage& image, QSize natural)
{
    m_image = image;
    // An invalid natural size falls back to the image's own pixel size.
    m_natural = natural.isValid() ? natural : image.size();
    // Emptying the cache makes the next paint rescale the new image.
    m_shown = QPixmap();
    update();
}

QRect PreviewPicture::pictureRect() const
{
    const QSize size = fittedPreviewSize(m_natural, this->size());
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

const QPixmap& PreviewPicture::shownPixmap()
{
    const QSize logical = pictureRect().size();
    const qreal ratio = devicePixelRatioF();
    if (m_shown.isNull() || m_shown.deviceIndependentSize().toSize() != logical || m_shown.devicePixelRatio() != ratio)
        m_shown = QPixmap::fromImage(scaledForDisplay(m_image, logical, ratio));
    return m_shown;
}

void PreviewPicture::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(pictureRect().topLeft(), shownPixmap());
}

void PreviewPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

}  // namespace corvane
