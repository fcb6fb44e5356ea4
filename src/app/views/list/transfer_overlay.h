#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane {

class Localization;
class PaneActions;

// The progress of the pane's newest transfer of two or more items, drawn on a
// rounded panel over the list, with a button that cancels it. Hidden while no
// such transfer runs; a single item shows nothing.
class TransferOverlay : public QWidget {
    Q_OBJECT
public:
    TransferOverlay(PaneActions* actions, QWidget* parent);

    QProgressBar* bar() const { return m_bar; }
    QLabel* label() const { return m_label; }
    QPushButton* cancelButton() const { return m_cancel; }

    void relabel(const Localization& loc);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh(const Localization* loc = nullptr);

    PaneActions* m_actions;
    QProgressBar* m_bar;
    QLabel* m_label;
    QPushButton* m_cancel;
    QString m_format;
};

}  // namespace corvane
