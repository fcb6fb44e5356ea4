#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace corvane {

// An image or PDF page of the preview, drawn centred at the largest size that
// fits the widget (fittedPreviewSize) and at the screen's device pixel ratio,
// so it is neither cropped nor blurred. UI thread only.
class PreviewPicture : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPicture(QWidget* parent = nullptr);

    // `natural` is the picture's own size in device-independent pixels.
    void setPicture(const QImage& image, QSize natural);
    // Where the picture is drawn, in widget coordinates.
    QRect pictureRect() const;
    // What is drawn there, rescaled only when the size or ratio changes.
    const QPixmap& shownPixmap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_image;
    QSize m_natural;
    QPixmap m_shown;
};

}  // namespace corvane
