#include "app/models/actions/new_item_controller.h"

#include <exception>

#include <QPointer>

#include "app/models/questions/question_board.h"
#include "app/models/support/observable.h"

#include "app/models/trash/trash_model.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/undo_coordinator.h"
#include "app/models/settings/error_messages.h"
#include "app/models/support/async.h"
#include "core/filesystem/errors.h"
#include "core/text/text_format.h"
#include "core/filesystem/file_system_service.h"
#include "core/trash/trash.h"

namespace corvane {

NewItemController::NewItemController(PaneModel* pane, UndoCoordinator* undo, QObject* parent,
                                     QuestionBoard* questions)
    : QObject(parent), m_pane(pane), m_undo(undo), m_questions(questions)
{
}

bool NewItemController::canCreate() const
{
    const TabModel* tab = m_pane->activeTab();
    if (!tab)
        return false;
    const Path folder = tab->newItemDirectory();
    const Path place = TrashModel::placeLocation();
    const Path relative = folder.lexically_relative(place);
    return relative.empty() || *relative.begin() == "..";
}

void NewItemController::setNewFolderPresented(bool value)
{
    if (value && !canCreate())
        return;
    assignIfChanged(this, m_newFolderPresented, value, &NewItemController::newFolderPresentedChanged);
}

void NewItemController::setNewFolderName(const QString& value)
{
    assignIfChanged(this, m_newFolderName, value, &NewItemController::newFolderNameChanged);
}

void NewItemController::setNewFilePresented(bool value)
{
    if (value && !canCreate())
        return;
    assignIfChanged(this, m_newFilePresented, value, &NewItemController::newFilePresentedChanged);
}

void NewItemController::setNewFileName(const QString& value)
{
    assignIfChanged(this, m_newFileName, value, &NewItemController::newFileNameChanged);
}

void NewItemController::setErrorMessage(std::optional<QString> value)
{
    if (m_errorMessage == value)
        return;
    m_errorMessage = std::move(value);
    if (m_questions != nullptr) {
        // A new message replaces the open alert rather than changing its text.
        m_questions->withdraw(std::exchange(m_errorQuestion, 0));
        if (m_errorMessage) {
            Question alert;
            alert.kind = QuestionKind::alert;
            alert.message = *m_errorMessage;
            m_errorQuestion = m_questions->ask(alert, this, [this](const QuestionAnswer&) {
                m_errorQuestion = 0;
                setErrorMessage(std::nullopt);
            });
        }
    }
    emit errorMessageChanged();
}

namespace {

// A name the file system would refuse (or read as a path into another folder)
// never gets as far as an error message.
bool isCreatableName(const QString& typed)
{
    const QString name = trimmedSpacesAndTabs(typed);
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

}  // namespace

bool NewItemController::canCreateFolder() const { return isCreatableName(m_newFolderName); }
bool NewItemController::canCreateFile() const { return isCreatableName(m_newFileName); }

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
    const QString name = trimmedSpacesAndTabs(folder ? m_newFolderName : m_newFileName);
    // A second Return while the first is on its way would only fail on "exists".
    if (name.isEmpty() || !canCreate() || m_creating > 0)
        return;
    TabModel* tab = m_pane->activeTab();
    // Made on the pool: the folder may lie on a stalled mount.
    ++m_creating;
    runInBackground(
        this,
        [folder, name = name.toStdString(), directory = tab->newItemDirectory()] {
            const FileSystemService fs;
            return folder ? fs.createDirectory(name, directory) : fs.createFile(name, directory);
        },
        [this, folder, guard = QPointer<TabModel>(tab)](const Path& url) {
            --m_creating;
            if (guard)
                reveal(guard, url);
            finish(folder, url);
        },
        [this, folder](const std::exception_ptr& failure) {
            --m_creating;
            failed(folder, failure);
        });
}

void NewItemController::failed(bool folder, const std::exception_ptr& failure)
{
    // The typed name stays for the next attempt.
    if (const QString message = localizedErrorMessage(failure); !message.isEmpty())
        setErrorMessage(message);
    folder ? setNewFolderPresented(false) : setNewFilePresented(false);
}

// The new item is selected and shown: in the list, revealing it lists the
// folder again (clearing a filter that might hide it); the column view
// reveals it itself on created().
void NewItemController::reveal(TabModel* tab, const Path& url)
{
    if (tab->viewMode() != ViewMode::column && url.parent_path() == tab->currentDirectory())
        tab->reveal(url);
    else
        tab->reload();
}

void NewItemController::finish(bool folder, const Path& url)
{
    emit created(url);
    if (m_undo) {
        m_undo->registerUndoOnly([url] {
            try {
                Trash::moveToTrash(url);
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
