#pragma once

#include <cstdint>
#include <vector>

#include <QWidget>

#include "app/models/settings/localization.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace corvane {

class JobsModel;
class RecoveryModel;

// The window's transfers: one row per job of `jobs` (running, paused,
// queued, asking, and finished with skipped items until dismissed), oldest
// first, each with what it does, its progress, speed and time remaining,
// and Pause/Resume, Run Now (queued), Cancel or Dismiss (over, listing the
// items it skipped), and for a copy or move that is not over a Verify
// check box: whether the items it has not begun are read back and compared
// with their originals. Its own header carries the title and Close. UI
// thread only.
class TransfersPanel : public QWidget {
    Q_OBJECT
public:
    explicit TransfersPanel(JobsModel* jobs, QWidget* parent = nullptr);
    // Also lists the interrupted jobs that wait for their disk.
    void setRecovery(RecoveryModel* recovery);
    QLabel* waitingLabel() const { return m_waiting; }

    struct Row {
        std::uint64_t job = 0;
        QWidget* widget = nullptr;
        QLabel* title = nullptr;
        QProgressBar* bar = nullptr;
        QLabel* status = nullptr;
        QLabel* skipped = nullptr;
        QPushButton* pause = nullptr;  // also Resume
        QPushButton* runNow = nullptr;
        QPushButton* cancel = nullptr;  // Dismiss once the job is over
        QCheckBox* verify = nullptr;    // copies and moves only
    };
    const std::vector<Row>& rows() const { return m_rows; }
    // The text of the row's title and status line, as shown.
    QString rowText(const Row& row) const;
    QPushButton* closeButton() const { return m_close; }

signals:
    void closeRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void relabel();
    void syncRows();
    void syncWaiting();
    void addRow(std::uint64_t job);
    void updateRow(Row& row);
    void jobChanged(std::uint64_t job);
    QString titleFor(std::uint64_t job) const;
    QString statusFor(std::uint64_t job) const;

    JobsModel* m_jobs;
    Localization m_loc;
    QVBoxLayout* m_layout;
    QLabel* m_title;
    QPushButton* m_close;
    QLabel* m_empty;
    RecoveryModel* m_recovery = nullptr;
    QLabel* m_waiting;
    std::vector<Row> m_rows;
};

}  // namespace corvane
