#pragma once

#include <vector>

#include <QFrame>
#include <QPointer>

#include "app/models/settings/localization.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace corvane {

class LocalizationProvider;
class PaneActions;
class TransferJob;

// The progress of the pane's running transfers of two or more items, one row
// each (bar, "Transferring 3 / 10" with the bytes, Cancel), floating at the
// bottom of `area`. Hidden while no such transfer runs; a single-item
// transfer shows nothing. Cancel stops that job at its next chunk. UI thread
// only; a child of `area`, which must outlive `actions`' jobs' signals.
class TransferOverlay : public QFrame {
    Q_OBJECT
public:
    TransferOverlay(PaneActions* actions, QWidget* area);

    void setLocalization(const Localization& loc);
    // Takes the provider's table now and whenever it changes.
    void followLocalization(const LocalizationProvider* provider);

    // The rows shown, oldest transfer first.
    struct Row {
        QPointer<TransferJob> job;
        QWidget* widget = nullptr;
        QProgressBar* bar = nullptr;
        QLabel* label = nullptr;
        QPushButton* cancel = nullptr;
    };
    const std::vector<Row>& rows() const { return m_rows; }
    // Rows currently visible (transfers of two or more items).
    int visibleRowCount() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void syncRows();
    void updateRow(Row& row);
    void place();

    PaneActions* m_actions;
    QWidget* m_area;
    Localization m_loc = Localization::english();
    QVBoxLayout* m_layout;
    std::vector<Row> m_rows;
};

}  // namespace corvane
