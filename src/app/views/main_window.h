#pragma once

#include <QMainWindow>

namespace corvane {

class SimplePaneView;
class TabModel;

// The main window: two panes side by side, the left on the home folder and the
// right on the Documents folder.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    SimplePaneView* leftPane() const { return m_left; }
    SimplePaneView* rightPane() const { return m_right; }

private:
    SimplePaneView* m_left;
    SimplePaneView* m_right;
};

// Applies Theme::standardDark to the application: the Fusion style, its
// palette and its style sheet. Needs the QApplication.
void applyDarkTheme();

}  // namespace corvane
