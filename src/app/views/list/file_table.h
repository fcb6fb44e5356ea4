#pragma once

#include <functional>

#include <QTableView>

namespace corvane {

// The list's table. Mouse selection, Return and Backspace, drags and drops
// are handed to the hooks its owner sets (the owner keeps the one selection in
// the tab); keyboard movement and type-ahead stay the table's own, and the
// owner learns of them through isHandlingUserInput(). Every other key is left
// to the command actions on the table (its shortcuts), and unhandled: the
// table's own copy of a cell's text or Tab between cells never runs.
class FileTable : public QTableView {
    Q_OBJECT
public:
    explicit FileTable(QWidget* parent = nullptr);

    // Runs the key's navigation; returns true when the key was handled.
    std::function<bool(const QKeyEvent&)> keyHook;
    // A press on a row (invalid index: the empty area), before the table's own
    // handling of it.
    std::function<void(const QModelIndex&, Qt::MouseButton, Qt::KeyboardModifiers)> pressHook;
    // The user dragged the row at `pressed` far enough to start a drag.
    std::function<void(const QModelIndex& pressed)> dragHook;
    // Whether a payload can be dropped here, and the drop itself; `target` is
    // the row under the pointer (invalid over the empty area).
    std::function<bool(const QMimeData*, const QModelIndex& target)> canDropHook;
    std::function<void(const QMimeData*, const QModelIndex& target, Qt::KeyboardModifiers)> dropHook;

    // True while the table itself changes its selection in answer to a key
    // press (arrows, Page Down, type-ahead).
    bool isHandlingUserInput() const { return m_userInput; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void acceptDrag(QDropEvent* event);

    bool m_userInput = false;
    QPersistentModelIndex m_pressed;
};

}  // namespace corvane
