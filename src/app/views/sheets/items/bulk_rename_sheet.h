#pragma once

#include <vector>

#include "app/models/actions/bulk_rename.h"
#include "app/views/sheets/common/sheet.h"
#include "core/filesystem/file_system_service.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;

namespace corvane {

// Plans a bulk rename of `items` (find and replace, or a numbered sequence),
// shows the plan live (old → new) and applies it. Apply is the default button
// and is enabled only while some entry gets a new, non-empty name; it emits
// applied() with those renames in plan order. Cancel and Escape reject.
class BulkRenameSheet : public Sheet {
    Q_OBJECT
public:
    enum class SheetMode { replace, sequence };

    BulkRenameSheet(FileItemList items, QWidget* parent);

    SheetMode sheetMode() const { return m_mode; }
    void setSheetMode(SheetMode mode);
    BulkRename::Mode mode() const;
    std::vector<RenameEntry> plan() const;
    // The entries of plan() that change a name, as renames.
    std::vector<FileSystemService::RenamePair> changes() const;

    QLineEdit* findField() const { return m_find; }
    QLineEdit* replaceField() const { return m_replace; }
    QLineEdit* baseField() const { return m_base; }
    QSpinBox* startStepper() const { return m_start; }
    QSpinBox* paddingStepper() const { return m_padding; }
    QTreeWidget* planList() const { return m_planList; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* modeButton(SheetMode mode) const;

signals:
    void applied(const std::vector<corvane::FileSystemService::RenamePair>& renames);

protected:
    void relabel() override;

private:
    void refreshPlan();

    const FileItemList m_items;
    SheetMode m_mode = SheetMode::replace;
    QLabel* m_title;
    QWidget* m_modeBar;
    QButtonGroup* m_modeGroup;
    QPushButton* m_replaceMode;
    QPushButton* m_sequenceMode;
    QStackedWidget* m_fields;
    QLineEdit* m_find;
    QLineEdit* m_replace;
    QLineEdit* m_base;
    QSpinBox* m_start;
    QSpinBox* m_padding;
    QTreeWidget* m_planList;
    QPushButton* m_cancel;
    QPushButton* m_apply;
};

}  // namespace corvane
