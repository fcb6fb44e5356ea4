#pragma once

#include <array>

#include <QObject>
#include <QPointer>

#include "app/views/sheets/common/sheet.h"

namespace corvane {

class NewItemController;
class NewItemSheet;
class PaneActions;
class TabModel;

// Opens the pane's dialogs from its PaneActions: each is shown exactly while
// its property is present (a new identity replaces the open dialog), and
// however the user closes it (button, Escape, window close) the property
// becomes absent. When the controller clears a property itself (a rename that
// succeeded, a confirmed trash), the dialog closes without acting again.
// Dialogs are window-modal children of `window`. UI thread only; `actions` and
// `window` must outlive the host (it is a child of `window` by default).
class SheetHost : public QObject {
    Q_OBJECT
public:
    enum class Kind { rename, trash, bulkRename, info, preview, appChooser, pattern, launch };
    static constexpr int kindCount = 8;

    SheetHost(PaneActions* actions, QWidget* window, QObject* parent = nullptr);
    ~SheetHost() override;

    // The open dialog of that kind; null when none.
    Sheet* sheet(Kind kind) const;

    // Also opens the new-folder and new-file sheets of `newItems` (which
    // must outlive the host) while it presents them, and passes the
    // actions' requests for them on.
    void setNewItems(NewItemController* newItems);
    // Made on first use; they follow the controller by themselves.
    NewItemSheet* newFolderSheet() const { return m_newFolderSheet; }
    NewItemSheet* newFileSheet() const { return m_newFileSheet; }

private:
    struct Slot {
        QPointer<Sheet> sheet;
        QString identity;
    };

    // The identity of what the property holds now; empty when absent.
    QString identity(Kind kind) const;
    void sync(Kind kind);
    Sheet* create(Kind kind);
    void closeQuietly(Kind kind);
    void finished(Kind kind, Sheet* sheet);
    // What closing the dialog without its main answer does.
    void dismiss(Kind kind, const Sheet& sheet);
    TabModel* tab() const;
    void showNewItemSheet(bool folder);

    PaneActions* m_actions;
    QWidget* m_window;
    std::array<Slot, kindCount> m_slots;
    NewItemController* m_newItems = nullptr;
    NewItemSheet* m_newFolderSheet = nullptr;
    NewItemSheet* m_newFileSheet = nullptr;
};

}  // namespace corvane
