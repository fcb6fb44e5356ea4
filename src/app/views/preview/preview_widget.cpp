/*
 * Shows one of four stacked pages: a loading label, the picture, the text with its truncation
 * notice, or a fallback icon with details. setUrl switches to the loading page and asks the model
 * to load within a screen-based decode bound. When the model's loaded signal arrives, showContent
 * fills and selects the page for the content's kind. relabel then refreshes every localized text
 * and accessible name from that same content, and loaded is emitted last. A language change reruns
 * relabel.
 */
#include "app/views/preview/preview_widget.h"

#include <QEvent>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/models/settings/localization_provider.h"
#include "app/views/preview/preview_picture.h"
#include "core/text/text_format.h"

namespace corvane {

namespace {

// Pictures decode at most at the screen's size in device pixels (at least
// this), so a huge photo decodes scaled down yet stays sharp on any screen.
constexpr QSize imageBound(1600, 1200);

}  // namespace

PreviewWidget::PreviewWidget(QWidget* parent)
    : QWidget(parent),
      m_model(new PreviewModel(this)),
      m_stack(new QStackedLayout(this)),
      m_loadingLabel(new QLabel(this)),
      m_picture(new PreviewPicture(this)),
      m_textPage(new QWidget(this)),
      m_text(new QPlainTextEdit(m_textPage)),
      m_notice(new QLabel(m_textPage)),
      m_fallbackPage(new QWidget(this)),
      m_icon(new QLabel(m_fallbackPage)),
      m_details(new QLabel(m_fallbackPage))
{
    m_loadingLabel->setAlignment(Qt::AlignCenter);

    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_notice->setWordWrap(true);
    auto* textLayout = new QVBoxLayout(m_textPage);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->addWidget(m_text);
    textLayout->addWidget(m_notice);

    m_icon->setAlignment(Qt::AlignCenter);
    m_details->setAlignment(Qt::AlignCenter);
    m_details->setTextFormat(Qt::PlainText);
    m_details->setWordWrap(true);
    auto* fallbackLayout = new QVBoxLayout(m_fallbackPage);
    fallbackLayout->addStretch();
    fallbackLayout->addWidget(m_icon);
    fallbackLayout->addWidget(m_details);
    fallbackLayout->addStretch();

    // The casts give the initializer list a single element type. The order the pages are added is
    // their index order in the stack.
    for (QWidget* page : {static_cast<QWidget*>(m_loadingLabel), static_cast<QWidget*>(m_picture), m_textPage,
                          m_fallbackPage})
        m_stack->addWidget(page);
    connect(m_model, &PreviewModel::loaded, this, &PreviewWidget::showContent);
    relabel();
}

void PreviewWidget::setUrl(const Path& url)
{
    // Returning before the loading page is shown keeps the current content on screen and starts no
    // load for a repeated URL.
    if (m_model->url() == url)
        return;
    m_stack->setCurrentWidget(m_loadingLabel);
    m_model->load(url, decodeBound());
}

void PreviewWidget::showContent()
{
    const PreviewContent& shown = content();
    switch (shown.kind) {
    case PreviewKind::image:
    case PreviewKind::pdf:
        m_picture->setPicture(shown.image, shown.naturalSize);
        m_stack->setCurrentWidget(m_picture);
        break;
    case PreviewKind::text:
        m_text->setPlainText(shown.text);
        m_stack->setCurrentWidget(m_textPage);
        break;
    case PreviewKind::fallback: {
        // The icon is looked up by the specific theme name, then the generic name, then a plain
        // folder or text icon.
        QIcon icon = QIcon::fromTheme(shown.iconName, QIcon::fromTheme(shown.genericIconName));
        if (icon.isNull())
            icon = QIcon::fromTheme(shown.isDirectory ? QStringLiteral("folder") : QStringLiteral("text-x-generic"));
        m_icon->setPixmap(icon.pixmap(128, 128));
        m_stack->setCurrentWidget(m_fallbackPage);
        break;
    }
    }
    // Runs after the page is filled, so the notice and details describe the newly loaded content,
    // not the previous one.
    relabel();
    emit loaded();
}

QSize PreviewWidget::decodeBound() const
{
    const QScreen* shown = screen();
    if (shown == nullptr)
        return imageBound;
    // Example: a 1920x1080 screen at ratio 2 gives 3840x2160. A 1280x720 screen at ratio 1 is
    // raised per dimension to 1600x1200.
    return (shown->size() * shown->devicePixelRatio()).expandedTo(imageBound);
}

void PreviewWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

QString PreviewWidget::fallbackText() const
{
    return m_details->text();
}

QString PreviewWidget::noticeText() const
{
    // A hidden notice reports empty even though its label still holds text.
    return m_notice->isHidden() ? QString() : m_notice->text();
}

void PreviewWidget::relabel()
{
    const Localization loc = currentLocalization();
    const PreviewContent& shown = content();
    m_loadingLabel->setText(loc.text(L10nKey::previewLoading));
    setAccessibleName(loc.text(L10nKey::preview));
    m_text->setAccessibleName(shown.name);
    m_picture->setAccessibleName(shown.name);

    // The notice text is set for every kind, but it is shown only for truncated text.
    m_notice->setVisible(shown.kind == PreviewKind::text && shown.truncated);
    m_notice->setText(loc.format(L10nKey::previewTruncatedFormat, formatFileSize(previewTextLimit),
                                   formatFileSize(shown.size)));

    // The details are the name, the kind if it has one, the size for files only, the date if
    // known, and an unreadable note. They are joined by newlines for display and by commas for the
    // accessible name.
    QStringList lines{shown.name};
    const QString kind = shown.isDirectory ? loc.text(L10nKey::infoFolder) : shown.typeDescription;
    if (!kind.isEmpty())
        lines << kind;
    if (!shown.isDirectory)
        lines << formatFileSize(shown.size);
    if (shown.modified)
        lines << formatMediumDateTime(*shown.modified);
    if (shown.unreadable)
        lines << loc.text(L10nKey::previewUnreadable);
    m_details->setText(lines.join(u'\n'));
    m_details->setAccessibleName(lines.join(QStringLiteral(", ")));
}

}  // namespace corvane
