#pragma once

#include <QDialog>

#include "app/models/settings/localization.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

class NewItemController;

// The sheet that names a new folder or a new file. It mirrors the
// controller's state: open while the presented flag is set, its field bound to
// the name. Create is the default button (Return) and is enabled only while
// the name is not blank; Cancel and Escape close it and empty the name;
// closing the window by other means keeps the name for the next time.
class NewItemSheet : public QDialog {
    Q_OBJECT
public:
    enum class Kind { folder, file };

    NewItemSheet(NewItemController* controller, Kind kind, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_field; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Escape and the Cancel button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool presented() const;
    QString name() const;
    void syncFromController();
    void relabel();

    NewItemController* m_controller;
    Kind m_kind;
    QLabel* m_title;
    QLineEdit* m_field;
    QPushButton* m_cancel;
    QPushButton* m_create;
};

}  // namespace corvane
