/*
 * Builds the duplicate-name prompt: a headline, a message, and a row of three plain buttons
 * (Replace, Keep Both and Skip). Each button emits chosen() with its ConflictResolution and does
 * not accept or reject the dialog. Skip is the default and focused button, so Return picks the
 * non-destructive answer. All texts come from relabel(), which the constructor calls once the
 * buttons exist and the base calls again on language change.
 */
#include "app/views/sheets/conflict_prompt.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

ConflictPrompt::ConflictPrompt(QWidget* parent)
    : Sheet(parent), m_title(makeHeadline(this)), m_message(new QLabel(this))
{
    m_message->setWordWrap(true);
    // A plain row keeps the designed order; a button box would reorder the
    // buttons by role for the platform.
    auto* row = new QHBoxLayout;
    row->addStretch();
    m_replace = new QPushButton(this);
    m_keepBoth = new QPushButton(this);
    m_skip = new QPushButton(this);
    // Replace sends the existing items to the trash: mark it as destructive.
    QPalette warning = m_replace->palette();
    // A light red button text marks Replace as the destructive choice, set on that button's
    // palette alone.
    warning.setColor(QPalette::ButtonText, QColor(255, 105, 97));
    m_replace->setPalette(warning);
    for (QPushButton* button : {m_replace, m_keepBoth, m_skip}) {
        // With auto-default off, a focused Replace or Keep Both never becomes the default, so
        // Return stays on Skip.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    m_skip->setDefault(true);
    // A click only emits the signal; closing the sheet is left to whoever handles chosen().
    connect(m_replace, &QPushButton::clicked, this, [this] { emit chosen(ConflictResolution::replace); });
    connect(m_keepBoth, &QPushButton::clicked, this, [this] { emit chosen(ConflictResolution::keepBoth); });
    connect(m_skip, &QPushButton::clicked, this, [this] { emit chosen(ConflictResolution::skip); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addLayout(row);
    relabel();
    m_skip->setFocus();
}

void ConflictPrompt::relabel()
{
    const Localization loc = currentLocalization();
    setWindowTitle(loc.text(L10nKey::duplicateTitle));
    setAccessibleName(loc.text(L10nKey::duplicateTitle));
    m_title->setText(loc.text(L10nKey::duplicateTitle));
    m_message->setText(loc.text(L10nKey::applyToAllDuplicates));
    // One table pairs each button with its key, so its visible text and accessible name always use
    // the same string.
    const std::pair<QPushButton*, L10nKey> labels[] = {
        {m_replace, L10nKey::replace}, {m_keepBoth, L10nKey::keepBoth}, {m_skip, L10nKey::skip}};
    for (const auto& [button, key] : labels) {
        button->setText(loc.text(key));
        button->setAccessibleName(loc.text(key));
    }
}

}  // namespace corvane
