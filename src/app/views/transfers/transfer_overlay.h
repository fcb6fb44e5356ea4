#pragma once

#include <chrono>
#include <vector>

#include <QFrame>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace corvane {

class JobsModel;
class PaneActions;

// The progress of the pane's running transfers, one row each (bar, the
// item being transferred, "Transferring 3 / 10" with the bytes, Cancel),
// floating at the bottom of `area`. A transfer gets its row once it has run
// for showDelay, whatever its item count: one large file shows its bytes and
// can be stopped too, while quick transfers never flash. Hidden while no row
// shows. Cancel stops that job at its next chunk; Show Transfers asks for
// the window's transfers panel. UI thread only; a child of `area`, which
// must outlive `actions`' jobs' signals.
class TransferOverlay : public QFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds showDelay{500};

    TransferOverlay(PaneActions* actions, QWidget* area);

    // The rows shown, oldest transfer first.
    struct Row {
        std::uint64_t job = 0;
        QWidget* widget = nullptr;
        QProgressBar* bar = nullptr;
        QLabel* label = nullptr;
        QPushButton* cancel = nullptr;
        bool due = false;  // has run for showDelay
    };
    const std::vector<Row>& rows() const { return m_rows; }
    // Rows currently visible (transfers that have run for showDelay).
    int visibleRowCount() const;
    QPushButton* showAllButton() const { return m_showAll; }

signals:
    void showTransfersRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relabel();
    void syncRows();
    void addRow(std::uint64_t job);
    void rowDue(std::uint64_t job);
    void jobChanged(std::uint64_t job);
    void updateRow(Row& row);
    void place();

    PaneActions* m_actions;
    JobsModel* m_jobs;
    QWidget* m_area;
    QPushButton* m_showAll;
    QVBoxLayout* m_layout;
    std::vector<Row> m_rows;
};

}  // namespace corvane
