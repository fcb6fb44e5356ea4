#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace corvane {

// What the list shows in place of its rows, when anything.
enum class ListState { rows, error, loading, empty, noMatches };

// The message drawn over an empty list: a symbol, a title and an optional
// explanation, or a busy indicator while a folder is loading. It lets mouse
// input through, so drops and right-clicks still reach the table below.
class ListStateView : public QWidget {
    Q_OBJECT
public:
    explicit ListStateView(QWidget* parent = nullptr);

    ListState state() const { return m_state; }
    QString title() const;
    QString explanation() const;
    bool busyShown() const;

    // Shows the state with its symbol; `rows` hides the view.
    void show(ListState state, const QString& title, const QString& explanation = {});

private:
    ListState m_state = ListState::rows;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_explanation;
    QProgressBar* m_busy;
};

}  // namespace corvane
