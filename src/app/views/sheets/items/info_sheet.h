#pragma once

#include "app/models/workspace/permission_editor.h"
#include "app/models/workspace/summaries.h"
#include "app/views/sheets/common/sheet.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace corvane {

// The info sheet of one item: its name, then Kind, Size, Created, Modified
// and Permissions where known, and read, write and execute check boxes for
// owner, group and others, which the owner may change (each click applied at
// once; a refusal shows under them). The details are read off the UI thread;
// a folder's size shows "Calculating…" until its walk ends, and closing the
// sheet (destroying it) stops that walk. Close and Escape reject.
class InfoSheet : public Sheet {
    Q_OBJECT
public:
    InfoSheet(Path url, QWidget* parent, InfoReader readInfo = readFileInfo,
              DirectorySizer sizeOfFolder = measureDirectorySize,
              PermissionEditor::Applier applyPermissions = PermissionEditor::applyWithChmod);

    // Null until the details have been read.
    InfoSheetModel* model() const { return m_model; }
    // Null until the details have been read, and when they hold no permissions.
    PermissionEditor* permissions() const { return m_permissions; }
    QString titleText() const;
    // The rows as shown: label and value, in order.
    std::vector<std::pair<QString, QString>> shownRows() const;
    QPushButton* closeButton() const { return m_close; }
    QCheckBox* permissionBox(PermissionEditor::Who who, PermissionEditor::Access access) const;
    // The refusal shown under the check boxes; empty when none.
    QString permissionErrorText() const;

protected:
    void relabel() override;

private:
    void showDetails(std::optional<FileInfo> info);
    void showRows();
    void buildPermissions();
    void showPermissions();
    void relabelPermissions();

    const Path m_url;
    DirectorySizer m_sizeOfFolder;
    PermissionEditor::Applier m_applyPermissions;
    InfoSheetModel* m_model = nullptr;
    PermissionEditor* m_permissions = nullptr;
    QLabel* m_title;
    QGridLayout* m_rows;
    QGridLayout* m_permissionGrid;
    QLabel* m_permissionError;
    QPushButton* m_close;
};

}  // namespace corvane
