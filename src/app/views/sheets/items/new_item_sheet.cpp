/*
 * Shows a modal dialog that names a new folder or file and keeps it in step with a
 * NewItemController. The Kind chosen at construction picks which half of the controller every call
 * touches. Typing pushes the text into the controller. The controller's name and presented signals
 * come back through syncFromController, which updates the field and the Create button and opens or
 * hides the dialog. Cancel and Escape go through reject, which asks the controller to cancel. A
 * window-manager close only clears the presented flag.
 */
#include "app/views/sheets/items/new_item_sheet.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/models/actions/new_item_controller.h"
#include "app/models/settings/localization_provider.h"

namespace corvane {

NewItemSheet::NewItemSheet(NewItemController* controller, Kind kind, QWidget* parent)
    : QDialog(parent), m_controller(controller), m_kind(kind), m_title(new QLabel(this)), m_field(new QLineEdit(this)),
      m_cancel(new QPushButton(this)), m_create(new QPushButton(this))
{
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    QFont headline = m_title->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.15);
    m_title->setFont(headline);
    layout->addWidget(m_title);
    m_field->setFixedWidth(320);
    layout->addWidget(m_field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_create);
    layout->addLayout(buttons);
    // SetFixedSize makes the dialog take the size of its contents, so the fixed-width field sets
    // its width and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Create answers Return; with auto-default off, Cancel cannot take Return over when it has
    // focus.
    m_create->setDefault(true);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &NewItemSheet::reject);
    // The click does not close the dialog itself; it hides only once the controller clears the
    // presented flag and syncFromController sees it.
    connect(m_create, &QPushButton::clicked, this, [this] {
        m_kind == Kind::folder ? m_controller->createFolder() : m_controller->createFile();
    });
    // textEdited fires only for user edits, not for the setText in syncFromController, so writing
    // the controller's name back does not loop into another set call.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_kind == Kind::folder ? m_controller->setNewFolderName(text) : m_controller->setNewFileName(text);
    });

    // The signal pointers are picked by kind so the dialog listens only to its own kind's signals;
    // both go to the same sync.
    const bool folder = kind == Kind::folder;
    connect(controller, folder ? &NewItemController::newFolderNameChanged : &NewItemController::newFileNameChanged,
            this, &NewItemSheet::syncFromController);
    connect(controller,
            folder ? &NewItemController::newFolderPresentedChanged : &NewItemController::newFilePresentedChanged, this,
            &NewItemSheet::syncFromController);
    // Labels come before the first sync, which may open the dialog at once if the controller is
    // already presenting.
    relabel();
    syncFromController();
}

void NewItemSheet::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QDialog::changeEvent(event);
}

void NewItemSheet::relabel()
{
    const Localization loc = currentLocalization();
    const bool folder = m_kind == Kind::folder;
    const QString title = loc.text(folder ? L10nKey::newFolderTitle : L10nKey::newFileTitle);
    setWindowTitle(title);
    setAccessibleName(title);
    m_title->setText(title);
    const QString placeholder = loc.text(folder ? L10nKey::folderNamePlaceholder : L10nKey::fileNamePlaceholder);
    m_field->setPlaceholderText(placeholder);
    m_field->setAccessibleName(placeholder);
    m_cancel->setText(loc.text(L10nKey::cancel));
    m_cancel->setAccessibleName(loc.text(L10nKey::cancel));
    m_create->setText(loc.text(L10nKey::createConfirm));
    m_create->setAccessibleName(loc.text(L10nKey::createConfirm));
}

void NewItemSheet::reject()
{
    // Nothing is hidden here: the dialog closes only when a presented signal reaches
    // syncFromController with the flag cleared.
    m_kind == Kind::folder ? m_controller->cancelNewFolder() : m_controller->cancelNewFile();
}

void NewItemSheet::closeEvent(QCloseEvent* event)
{
    // A dismissal by the window manager only closes; the name stays.
    event->accept();
    // Only the presented flag is cleared, so the typed name is still there the next time the sheet
    // opens.
    m_kind == Kind::folder ? m_controller->setNewFolderPresented(false) : m_controller->setNewFilePresented(false);
}

bool NewItemSheet::presented() const
{
    return m_kind == Kind::folder ? m_controller->newFolderPresented() : m_controller->newFilePresented();
}

QString NewItemSheet::name() const
{
    return m_kind == Kind::folder ? m_controller->newFolderName() : m_controller->newFileName();
}

void NewItemSheet::syncFromController()
{
    // Compared first so that rewriting identical text does not move the cursor or drop the
    // selection while the user types.
    if (m_field->text() != name())
        m_field->setText(name());
    m_create->setEnabled(m_kind == Kind::folder ? m_controller->canCreateFolder() : m_controller->canCreateFile());
    // Visibility is checked against the flag in both directions, so a signal that leaves the flag
    // unchanged does nothing; for example, a name change while the dialog is open leaves it open.
    if (presented() && !isVisible()) {
        open();
        m_field->setFocus();
    } else if (!presented() && isVisible()) {
        // done() hides without going through reject(), which would empty the name.
        QDialog::done(QDialog::Rejected);
    }
}

}  // namespace corvane
