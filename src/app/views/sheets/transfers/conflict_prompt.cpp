/*
 * Builds the duplicate-name prompt. The constructor creates the labels, the apply-to-all box and
 * four buttons in one fixed row, and wires Replace, Keep Both and Skip to chosen() and Cancel to
 * cancelled(). relabel() then fills every title, text and accessible name from the current
 * localization. With a ConflictQuestion the prompt shows both versions and how many names clash.
 * Without one it shows only a generic message, and the details label and Cancel stay hidden.
 */
#include "app/views/sheets/transfers/conflict_prompt.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/models/settings/error_messages.h"
#include "app/models/settings/localization_provider.h"
#include "core/text/text_format.h"

namespace corvane {

// With no question, `m_question && ...` is false, so the apply-to-all box is hidden as well as the
// details and Cancel.
ConflictPrompt::ConflictPrompt(QWidget* parent, std::optional<ConflictQuestion> question)
    : Sheet(parent), m_question(std::move(question)), m_title(makeHeadline(this)), m_message(new QLabel(this)),
      m_details(new QLabel(this)), m_applyToAll(new QCheckBox(this))
{
    m_message->setWordWrap(true);
    m_details->setWordWrap(true);
    m_details->setVisible(m_question.has_value());
    // Ticked by default, so an untouched prompt answers every remaining clash at once.
    m_applyToAll->setChecked(true);
    // One clash left: there is nothing else to apply the answer to.
    m_applyToAll->setVisible(m_question && m_question->clashesLeft > 1);
    // A plain row keeps the designed order; a button box would reorder the
    // buttons by role for the platform.
    auto* row = new QHBoxLayout;
    row->addStretch();
    m_replace = new QPushButton(this);
    m_keepBoth = new QPushButton(this);
    m_skip = new QPushButton(this);
    m_cancel = new QPushButton(this);
    // Without a question there is nothing beyond this one answer to stop.
    m_cancel->setVisible(m_question.has_value());
    // Replace sends the existing items to the trash: mark it as destructive.
    QPalette warning = m_replace->palette();
    warning.setColor(QPalette::ButtonText, QColor(255, 105, 97));
    m_replace->setPalette(warning);
    // Inserting at index 0 puts Cancel before the stretch: it sits alone at the far left and the
    // three answers are pushed to the right.
    row->insertWidget(0, m_cancel);
    m_cancel->setAutoDefault(false);
    for (QPushButton* button : {m_replace, m_keepBoth, m_skip}) {
        // With auto-default off, moving focus to another button does not make it the Return
        // target, so only the Skip default answers Return.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    m_skip->setDefault(true);
    connect(m_replace, &QPushButton::clicked, this, [this] { emit chosen(ConflictResolution::replace); });
    connect(m_keepBoth, &QPushButton::clicked, this, [this] { emit chosen(ConflictResolution::keepBoth); });
    connect(m_skip, &QPushButton::clicked, this, [this] { emit chosen(ConflictResolution::skip); });
    connect(m_cancel, &QPushButton::clicked, this, &ConflictPrompt::cancelled);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addWidget(m_details);
    layout->addWidget(m_applyToAll);
    layout->addLayout(row);
    // Runs last because it writes into every label and button created above.
    relabel();
    m_skip->setFocus();
}

bool ConflictPrompt::applyToAll() const
{
    // isHidden() reflects only an explicit hide, so it gives the right answer even before the
    // sheet is shown: a hidden box counts as applying to all.
    return m_applyToAll->isHidden() || m_applyToAll->isChecked();
}

QString ConflictPrompt::details() const
{
    return m_details->text();
}

QString ConflictPrompt::sideText(const Localization& loc, L10nKey format, const ConflictSide& side)
{
    // A folder shows a localized word instead of a size; a file shows its formatted byte size.
    const QString size = side.isDirectory ? loc.text(L10nKey::conflictFolder) : formatFileSize(side.size);
    return loc.format(format, size, formatMediumDateTime(side.modificationDate));
}

void ConflictPrompt::relabel()
{
    const Localization loc = currentLocalization();
    setWindowTitle(loc.text(L10nKey::duplicateTitle));
    setAccessibleName(loc.text(L10nKey::duplicateTitle));
    m_title->setText(loc.text(L10nKey::duplicateTitle));
    if (m_question) {
        const ConflictQuestion& q = *m_question;
        m_message->setText(loc.format(L10nKey::conflictNameFormat, itemNameForMessage(q.existing.url)));
        QStringList lines{sideText(loc, L10nKey::conflictNewFormat, q.source),
                          sideText(loc, L10nKey::conflictExistingFormat, q.existing)};
        // identical is optional: absent adds no line, true says the bytes are the same, false says
        // they differ.
        if (q.identical)
            lines << loc.text(*q.identical ? L10nKey::conflictIdentical : L10nKey::conflictDifferent);
        m_details->setText(lines.join(QLatin1Char('\n')));
        m_applyToAll->setText(loc.format(L10nKey::conflictApplyToAllFormat, q.clashesLeft));
    } else {
        // Without a question, the message and the box share one text.
        m_message->setText(loc.text(L10nKey::applyToAllDuplicates));
        m_applyToAll->setText(loc.text(L10nKey::applyToAllDuplicates));
    }
    // Accessible names copy the texts just set, so they follow each relabel.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_message, m_details})
        widget->setAccessibleName(static_cast<QLabel*>(widget)->text());
    m_applyToAll->setAccessibleName(m_applyToAll->text());
    const std::pair<QPushButton*, L10nKey> labels[] = {
        {m_replace, L10nKey::replace}, {m_keepBoth, L10nKey::keepBoth}, {m_skip, L10nKey::skip},
        {m_cancel, L10nKey::cancel}};
    for (const auto& [button, key] : labels) {
        button->setText(loc.text(key));
        button->setAccessibleName(loc.text(key));
    }
}

}  // namespace corvane
