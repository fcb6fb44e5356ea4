/*
 * Backs the new-folder and new-file sheets: whether each is shown, the typed names, an error
 * message, and creation in the active tab's new-item directory. On success, create() makes the
 * item, reloads the tab and registers an undo step that moves the item to the trash. It then hides
 * the sheet and clears its name. On failure it keeps the typed name and reports the error instead.
 */
#include "app/models/new_item_controller.h"

#include "app/models/pane_model.h"
#include "app/models/tab_model.h"
#include "app/models/undo_coordinator.h"
#include "core/errors.h"
#include "core/text_format.h"
#include "core/file_system_service.h"

namespace corvane {

NewItemController::NewItemController(PaneModel* pane, UndoCoordinator* undo, QObject* parent)
    : QObject(parent), m_pane(pane), m_undo(undo)
{
}

// Each setter emits its signal only when the value really changes, so assigning the current value
// is silent.
#define CORVANE_SETTER(Name, member, Type, signal) \
    void NewItemController::Name(Type value)       \
    {                                              \
        if (member == value)                       \
            return;                                \
        member = value;                            \
        emit signal();                             \
    }

CORVANE_SETTER(setNewFolderPresented, m_newFolderPresented, bool, newFolderPresentedChanged)
CORVANE_SETTER(setNewFolderName, m_newFolderName, const QString&, newFolderNameChanged)
CORVANE_SETTER(setNewFilePresented, m_newFilePresented, bool, newFilePresentedChanged)
CORVANE_SETTER(setNewFileName, m_newFileName, const QString&, newFileNameChanged)
CORVANE_SETTER(setErrorMessage, m_errorMessage, std::optional<QString>, errorMessageChanged)

#undef CORVANE_SETTER

bool NewItemController::canCreateFolder() const { return !trimmedSpacesAndTabs(m_newFolderName).isEmpty(); }
// Uses the same trim as create(), so create() gets past its empty-name check exactly when this
// returns true.
bool NewItemController::canCreateFile() const { return !trimmedSpacesAndTabs(m_newFileName).isEmpty(); }

void NewItemController::createFolder() { create(Kind::folder); }
void NewItemController::createFile() { create(Kind::file); }

void NewItemController::cancelNewFolder()
{
    setNewFolderPresented(false);
    setNewFolderName(QString());
}

void NewItemController::cancelNewFile()
{
    setNewFilePresented(false);
    setNewFileName(QString());
}

void NewItemController::create(Kind kind)
{
    const bool folder = kind == Kind::folder;
    // Only spaces and tabs are trimmed, so "  notes " creates "notes".
    const QString name = trimmedSpacesAndTabs(folder ? m_newFolderName : m_newFileName);
    if (name.isEmpty())
        return;
    TabModel* tab = m_pane->activeTab();
    const FileSystemService fs;
    Path url;
    try {
        url = folder ? fs.createDirectory(name.toStdString(), tab->newItemDirectory())
                     : fs.createFile(name.toStdString(), tab->newItemDirectory());
    } catch (const std::exception& e) {
        // The typed name stays for the next attempt.
        setErrorMessage(describeError(e));
        folder ? setNewFolderPresented(false) : setNewFilePresented(false);
        return;
    }
    tab->reload();
    if (m_undo) {
        m_undo->registerUndoOnly([url] {
            try {
                // A failing trash move is swallowed, so running the undo step never throws.
                FileSystemService().moveToTrash(url);
            } catch (const std::exception&) {
            }
        });
    }
    if (folder) {
        setNewFolderPresented(false);
        setNewFolderName(QString());
    } else {
        setNewFilePresented(false);
        setNewFileName(QString());
    }
}

}  // namespace corvane
