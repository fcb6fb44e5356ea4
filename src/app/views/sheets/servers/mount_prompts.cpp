/*
 * Two mount dialogs. PasswordPrompt shows only the fields a GIO password request asks for,
 * prefilled from the request, plus remember choices when the request allows saving. The caller
 * reads the fields, remember() and anonymousChosen() once the dialog finishes. QuestionPrompt
 * shows a message and one button per choice, in order, and records the clicked index in chosen().
 * Both take their fixed text from relabel(). Neither dialog answers the operation itself; that is
 * left to whoever handles finished.
 */
#include "app/views/sheets/servers/mount_prompts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Plain text keeps a message from the server from being rendered as markup; being selectable lets
// the user copy it.
QLabel* messageLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

PasswordPrompt::PasswordPrompt(const MountQuestions::PasswordRequest& request, QWidget* parent)
    : Sheet(parent),
      m_request(request),
      m_title(makeHeadline(this)),
      m_message(messageLabel(request.message, this)),
      m_userLabel(new QLabel(this)),
      m_domainLabel(new QLabel(this)),
      m_passwordLabel(new QLabel(this)),
      m_user(new QLineEdit(request.user, this)),
      m_domain(new QLineEdit(request.domain, this)),
      m_password(new QLineEdit(this)),
      m_never(new QRadioButton(this)),
      m_session(new QRadioButton(this)),
      m_permanently(new QRadioButton(this))
{
    // Password mode hides what is typed.
    m_password->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(m_userLabel, m_user);
    form->addRow(m_domainLabel, m_domain);
    form->addRow(m_passwordLabel, m_password);
    // Rows the request does not need are hidden, but their fields still exist and their prefilled
    // text is still read by the caller.
    form->setRowVisible(m_user, request.needsUser);
    form->setRowVisible(m_domain, request.needsDomain);
    form->setRowVisible(m_password, request.needsPassword);
    // Never is checked by default, so remember() yields never unless the user picks another
    // choice, and also when the choices are hidden.
    m_never->setChecked(true);
    for (QRadioButton* choice : {m_never, m_session, m_permanently})
        choice->setVisible(request.canRemember);

    auto* buttons = new QDialogButtonBox(this);
    // Connect and anonymous both have AcceptRole but are wired through clicked, not the box's
    // accepted signal, so the anonymous button can set its flag first.
    m_connect = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    m_anonymous = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    m_anonymous->setVisible(request.anonymousAllowed);
    m_connect->setDefault(true);
    connect(m_connect, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_anonymous, &QPushButton::clicked, this, [this] {
        // The flag is set before accept(), because accept() emits finished at once and the handler
        // reads anonymousChosen() there.
        m_anonymousChosen = true;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addLayout(form);
    for (QRadioButton* choice : {m_never, m_session, m_permanently})
        layout->addWidget(choice);
    layout->addWidget(buttons);
    relabel();
    (request.needsUser && request.user.isEmpty() ? m_user : m_password)->setFocus();
}

MountQuestions::Remember PasswordPrompt::remember() const
{
    // The three radio buttons share a parent and are auto-exclusive, so at most one is checked;
    // permanently is tested first.
    if (m_permanently->isChecked())
        return MountQuestions::Remember::permanently;
    return m_session->isChecked() ? MountQuestions::Remember::session : MountQuestions::Remember::never;
}

void PasswordPrompt::relabel()
{
    const Localization tr = currentLocalization();
    setWindowTitle(tr.text(L10nKey::passwordTitle));
    setAccessibleName(tr.text(L10nKey::passwordTitle));
    m_title->setText(tr.text(L10nKey::passwordTitle));
    // The message comes from the request, not from the localization, so it is only mirrored into
    // the accessible name.
    m_message->setAccessibleName(m_message->text());
    // fields and keys are parallel arrays: index 0 is user, 1 is domain and 2 is password, so the
    // loop bound of 3 must match both.
    const std::pair<QLabel*, QLineEdit*> fields[] = {
        {m_userLabel, m_user}, {m_domainLabel, m_domain}, {m_passwordLabel, m_password}};
    const L10nKey keys[] = {L10nKey::userNameLabel, L10nKey::domainLabel, L10nKey::passwordLabel};
    for (int i = 0; i < 3; ++i) {
        fields[i].first->setText(tr.text(keys[i]));
        fields[i].second->setAccessibleName(tr.text(keys[i]));
    }
    const std::pair<QRadioButton*, L10nKey> remember[] = {{m_never, L10nKey::rememberNever},
                                                          {m_session, L10nKey::rememberSession},
                                                          {m_permanently, L10nKey::rememberForever}};
    for (const auto& [button, key] : remember) {
        button->setText(tr.text(key));
        button->setAccessibleName(tr.text(key));
    }
    const std::pair<QPushButton*, L10nKey> buttons[] = {
        {m_connect, L10nKey::connect}, {m_anonymous, L10nKey::connectAnonymously}, {m_cancel, L10nKey::cancel}};
    for (const auto& [button, key] : buttons) {
        button->setText(tr.text(key));
        button->setAccessibleName(tr.text(key));
    }
}

QuestionPrompt::QuestionPrompt(const QString& message, const QStringList& choices, QWidget* parent)
    : Sheet(parent), m_title(makeHeadline(this)), m_message(messageLabel(message, this))
{
    auto* buttons = new QDialogButtonBox(this);
    // Each lambda captures i by value, so each button records its own position; a click on the
    // second choice sets m_chosen to 1.
    for (int i = 0; i < choices.size(); ++i) {
        // GIO's choices come translated by GVfs; they are shown as given.
        QPushButton* button = buttons->addButton(choices[i], QDialogButtonBox::ActionRole);
        button->setAccessibleName(choices[i]);
        connect(button, &QPushButton::clicked, this, [this, i] {
            m_chosen = i;
            accept();
        });
        // m_buttons keeps GIO's order for choiceButtons().
        m_buttons << button;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    // Only the title is localized; choice texts were set above as given and relabel() never
    // touches them.
    relabel();
}

void QuestionPrompt::relabel()
{
    const Localization tr = currentLocalization();
    setWindowTitle(tr.text(L10nKey::questionTitle));
    setAccessibleName(tr.text(L10nKey::questionTitle));
    m_title->setText(tr.text(L10nKey::questionTitle));
    m_message->setAccessibleName(m_message->text());
}

}  // namespace corvane
