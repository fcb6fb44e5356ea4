#pragma once

#include "app/models/actions/pane_actions.h"
#include "app/models/gio/app_registry.h"
#include "app/views/sheets/common/sheet.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace corvane {

// Asks which application opens the files: every installed application (those
// registered for the files' type first), filtered as the user types, with
// "Always use for this kind of file". Emits chosen() on Open or a double
// click; Escape or Cancel chooses nothing.
class AppChooser : public Sheet {
    Q_OBJECT
public:
    AppChooser(const AppChoice& choice, QWidget* parent);

    QLineEdit* filterField() const { return m_filter; }
    QListWidget* list() const { return m_list; }
    QCheckBox* alwaysBox() const { return m_always; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void chosen(const QString& appId, bool always);

protected:
    void relabel() override;

private:
    void applyFilter();
    void choose();

    AppChoice m_choice;
    std::vector<DesktopApp> m_apps;
    QLabel* m_title;
    QLabel* m_message;
    QLineEdit* m_filter;
    QListWidget* m_list;
    QLabel* m_none;
    QCheckBox* m_always;
    QPushButton* m_cancel;
    QPushButton* m_open;
};

}  // namespace corvane
