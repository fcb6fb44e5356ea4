#pragma once

#include <cstdint>
#include <exception>
#include <optional>

#include <QObject>
#include <QString>

#include "core/listing/file_item.h"

namespace corvane {

class PaneModel;
class QuestionBoard;
class TabModel;
class UndoCoordinator;

// The new-folder and new-file commands of one pane: the state of their sheets
// and the creation itself, in the active tab's new-item folder (the focused
// column's folder in the column view). Failures go to this controller's own
// errorMessage, shown as an alert on `questions` (the window's) when given,
// until the user dismisses it. A new item becomes the selection. UI thread
// only.
class NewItemController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool newFolderPresented READ newFolderPresented WRITE setNewFolderPresented NOTIFY newFolderPresentedChanged)
    Q_PROPERTY(QString newFolderName READ newFolderName WRITE setNewFolderName NOTIFY newFolderNameChanged)
    Q_PROPERTY(bool newFilePresented READ newFilePresented WRITE setNewFilePresented NOTIFY newFilePresentedChanged)
    Q_PROPERTY(QString newFileName READ newFileName WRITE setNewFileName NOTIFY newFileNameChanged)

public:
    NewItemController(PaneModel* pane, UndoCoordinator* undo, QObject* parent = nullptr,
                      QuestionBoard* questions = nullptr);

    bool newFolderPresented() const { return m_newFolderPresented; }
    QString newFolderName() const { return m_newFolderName; }
    bool newFilePresented() const { return m_newFilePresented; }
    QString newFileName() const { return m_newFileName; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    // False in the trash place: an item made in the trash's storage would
    // have no entry, so no trash tool would list it. Asking to present a
    // sheet or to create is then ignored.
    bool canCreate() const;

    void setNewFolderPresented(bool presented);
    void setNewFolderName(const QString& name);
    void setNewFilePresented(bool presented);
    void setNewFileName(const QString& name);
    void setErrorMessage(std::optional<QString> message);

    // Whether the sheet's create button is enabled: the trimmed name is not
    // empty, not "." or "..", and holds no "/" (nor a NUL).
    bool canCreateFolder() const;
    bool canCreateFile() const;
    void createFolder();
    void createFile();
    // Whether an item is still being made (on the pool).
    bool isCreating() const { return m_creating > 0; }
    void cancelNewFolder();
    void cancelNewFile();

signals:
    void newFolderPresentedChanged();
    void newFolderNameChanged();
    void newFilePresentedChanged();
    void newFileNameChanged();
    void errorMessageChanged();
    // An item was created at `url`; in the list view the tab then selects it
    // once listed (TabModel::revealed follows).
    void created(const Path& url);

private:
    enum class Kind { folder, file };
    void create(Kind kind);
    void failed(bool folder, const std::exception_ptr& failure);
    static void reveal(TabModel* tab, const Path& url);
    void finish(bool folder, const Path& url);

    PaneModel* m_pane;
    UndoCoordinator* m_undo;
    QuestionBoard* m_questions;
    std::uint64_t m_errorQuestion = 0;
    bool m_newFolderPresented = false;
    QString m_newFolderName;
    bool m_newFilePresented = false;
    QString m_newFileName;
    std::optional<QString> m_errorMessage;
    int m_creating = 0;
};

}  // namespace corvane
