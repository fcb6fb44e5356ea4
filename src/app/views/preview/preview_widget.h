#pragma once

#include <QWidget>

#include "app/models/settings/localization.h"
#include "app/models/preview/preview_content.h"
#include "app/models/preview/preview_model.h"

class QLabel;
class QPlainTextEdit;
class QStackedLayout;

namespace corvane {

class PreviewPicture;

// Our document preview of one file: an image, the first page of a PDF, the
// start of a text file, or a large icon with the name, kind, size and date.
// Pictures are fitted to the widget (see PreviewPicture).
// Its PreviewModel loads off the UI thread; the widget shows "Loading…"
// meanwhile and then what the model loaded for the newest URL. Setting the
// URL it already shows does nothing, so redraws and re-layouts never
// reload. UI thread only.
class PreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWidget(QWidget* parent = nullptr);

    void setUrl(const Path& url);
    const std::optional<Path>& url() const { return m_model->url(); }

    bool isLoading() const { return m_model->isLoading(); }
    // What is shown once loaded.
    PreviewKind shownKind() const { return content().kind; }
    const PreviewContent& content() const { return m_model->content(); }
    // Texts of the fallback panel and of the truncation notice, for tests
    // and assistive tools.
    QString fallbackText() const;
    QString noticeText() const;
    int loadCount() const { return m_model->loadCount(); }
    PreviewPicture* picture() const { return m_picture; }

signals:
    // A load finished and its result is shown.
    void loaded();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showContent();
    void relabel();
    QSize decodeBound() const;

    PreviewModel* m_model;
    QStackedLayout* m_stack;
    QLabel* m_loadingLabel;
    PreviewPicture* m_picture;
    QWidget* m_textPage;
    QPlainTextEdit* m_text;
    QLabel* m_notice;
    QWidget* m_fallbackPage;
    QLabel* m_icon;
    QLabel* m_details;
};

}  // namespace corvane
