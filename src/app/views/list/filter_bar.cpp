/*
 * Builds the list's filter bar: a search symbol, a stretching text field and a close button laid
 * out in a row. The field's edits and Return, and the button's click, are forwarded as the bar's
 * own signals. An event filter on the field turns Escape into closeRequested before any window
 * shortcut can take the key. The placeholder, accessible names and tooltip come from the current
 * localization; they are set once at construction and again on each language change.
 */
#include "app/views/list/filter_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "app/models/settings/localization_provider.h"

namespace corvane {

FilterBar::FilterBar(QWidget* parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_field(new QLineEdit(this)), m_close(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(4);
    layout->addWidget(m_symbol);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_close);

    m_symbol->setPixmap(QIcon::fromTheme(QStringLiteral("edit-find")).pixmap(16));
    m_close->setIcon(QIcon::fromTheme(QStringLiteral("edit-clear"),
                                      QIcon::fromTheme(QStringLiteral("window-close"))));
    m_close->setAutoRaise(true);
    // Clicking close leaves the keyboard focus in the field or wherever it was.
    m_close->setFocusPolicy(Qt::NoFocus);
    m_field->installEventFilter(this);

    connect(m_field, &QLineEdit::textEdited, this, &FilterBar::textEdited);
    connect(m_field, &QLineEdit::returnPressed, this, &FilterBar::submitted);
    connect(m_close, &QToolButton::clicked, this, &FilterBar::closeRequested);
    relabel();
}

void FilterBar::setText(const QString& text)
{
    // The cursor and edit history stay as they are when the text already matches.
    if (m_field->text() != text)
        m_field->setText(text);
}

void FilterBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

void FilterBar::relabel()
{
    const Localization loc = currentLocalization();
    m_field->setPlaceholderText(loc.text(L10nKey::filterPlaceholder));
    m_field->setAccessibleName(loc.text(L10nKey::filterPlaceholder));
    m_close->setAccessibleName(loc.text(L10nKey::closeFilter));
    m_close->setToolTip(loc.text(L10nKey::closeFilter));
}

bool FilterBar::eventFilter(QObject* watched, QEvent* event)
{
    // Escape must reach the field before any window shortcut takes it.
    if (watched == m_field && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                emit closeRequested();
            // The override event goes on to be delivered, but the KeyPress is consumed here and
            // never reaches the line edit.
            return event->type() == QEvent::KeyPress;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
