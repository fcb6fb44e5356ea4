#pragma once

#include <optional>

#include <QWidget>

namespace corvane {

class AppSettings;
class WorkspaceModel;

// The 8-point handle over the 1-point divider line: a left-right resize
// cursor while hovered, and drags that report their horizontal travel.
class DividerHandle : public QWidget {
    Q_OBJECT
public:
    explicit DividerHandle(QWidget* parent = nullptr);

signals:
    void dragStarted();
    void dragged(double translation);  // from where the drag started, in points
    void dragEnded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relabel();

    std::optional<double> m_pressX;
};

// The two panes side by side: the left one `PaneLayout::leftWidth` wide, a
// 1-point divider with its drag handle, the right one taking the rest; with
// the right pane hidden, the left pane alone. Dragging the divider writes the
// split fraction live. Also keeps the hidden-files preference in effect in
// the workspace (when first shown and on every change). UI thread only.
class WorkspaceView : public QWidget {
    Q_OBJECT
public:
    static constexpr double minPane = 220;

    WorkspaceView(WorkspaceModel* workspace, AppSettings* settings, QWidget* left, QWidget* right,
                  QWidget* parent = nullptr);

    DividerHandle* handle() const { return m_handle; }
    QWidget* divider() const { return m_divider; }

    // Drag handling, also reachable without a mouse (tests).
    void beginDrag();
    void dragBy(double translation);
    void endDrag();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout();
    void pushShowHidden();

    WorkspaceModel* m_workspace;
    AppSettings* m_settings;
    QWidget* m_left;
    QWidget* m_right;
    QWidget* m_divider;
    DividerHandle* m_handle;
    std::optional<double> m_dragStartFraction;
    bool m_shownOnce = false;
};

}  // namespace corvane
