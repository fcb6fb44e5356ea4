/*
 * Shows a job's failure message with four answer buttons. The constructor adds them in a fixed
 * left-to-right order (Cancel, Skip All, Skip, Retry). Each button emits answered() with its own
 * answer, and each is stored in m_buttons so button() can find it by answer. relabel() then sets
 * the title and the button texts.
 */
#include "app/views/sheets/transfers/job_error_prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/models/settings/localization_provider.h"

namespace corvane {

JobErrorPrompt::JobErrorPrompt(const QString& message, QWidget* parent)
    : Sheet(parent), m_title(makeHeadline(this)), m_message(new QLabel(message, this))
{
    m_message->setWordWrap(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    // This list's order is the on-screen order, which puts Retry at the right.
    for (ErrorAnswer answer : {ErrorAnswer::cancel, ErrorAnswer::skipAll, ErrorAnswer::skip, ErrorAnswer::retry}) {
        auto* button = new QPushButton(this);
        button->setAutoDefault(false);
        row->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, answer] { emit answered(answer); });
        m_buttons.emplace_back(answer, button);
    }
    // Retry answers Return; auto-default is off on every button, so focus never moves the default.
    button(ErrorAnswer::retry)->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addLayout(row);
    relabel();
    button(ErrorAnswer::retry)->setFocus();
}

QPushButton* JobErrorPrompt::button(ErrorAnswer answer) const
{
    // A linear scan over the four pairs. It returns null only for an answer the constructor did
    // not add.
    for (const auto& [a, button] : m_buttons)
        if (a == answer)
            return button;
    return nullptr;
}

void JobErrorPrompt::relabel()
{
    const Localization loc = currentLocalization();
    setWindowTitle(loc.text(L10nKey::jobErrorTitle));
    setAccessibleName(loc.text(L10nKey::jobErrorTitle));
    m_title->setText(loc.text(L10nKey::jobErrorTitle));
    m_message->setAccessibleName(m_message->text());
    // Buttons are looked up by answer, so this table's order need not match the layout.
    const std::pair<ErrorAnswer, L10nKey> labels[] = {{ErrorAnswer::retry, L10nKey::retry},
                                                      {ErrorAnswer::skip, L10nKey::skip},
                                                      {ErrorAnswer::skipAll, L10nKey::skipAll},
                                                      {ErrorAnswer::cancel, L10nKey::cancel}};
    for (const auto& [answer, key] : labels) {
        button(answer)->setText(loc.text(key));
        button(answer)->setAccessibleName(loc.text(key));
    }
}

}  // namespace corvane
