#pragma once

#include <functional>

#include <QAbstractItemView>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPersistentModelIndex>

#include "app/views/support/type_ahead.h"

namespace corvane {

// What the list's item views (the table and the icon grid) hand to their
// owner, which keeps the one selection in the tab. Mouse selection, drags
// and drops go to the hooks; keyboard movement and type-ahead stay the
// view's own, and the owner learns of them through isHandlingUserInput().
// Every other key (Return and Backspace among them) is left to the command
// actions on the view (its shortcuts), and unhandled: the view's own copy of
// an item's text or Tab between cells never runs.
template <typename View>
class HookedItemView : public View {
public:
    explicit HookedItemView(QWidget* parent = nullptr) : View(parent)
    {
        this->setDragEnabled(true);
        this->setAcceptDrops(true);
        this->viewport()->setAcceptDrops(true);
        this->setDragDropMode(QAbstractItemView::DragDrop);
        this->setDropIndicatorShown(false);
    }

    // A press on an item (invalid index: the empty area), before the view's
    // own handling of it.
    std::function<void(const QModelIndex&, Qt::MouseButton, Qt::KeyboardModifiers)> pressHook;
    // The user dragged the item at `pressed` far enough to start a drag.
    std::function<void(const QModelIndex& pressed)> dragHook;
    // What a drop of the payload here would do, given the actions the drag's
    // source offers and the keys held (Qt::IgnoreAction: refused), and the
    // drop itself with that action; `target` is the item under the pointer
    // (invalid over the empty area).
    std::function<Qt::DropAction(const QMimeData*, const QModelIndex& target, Qt::DropActions offered,
                                 Qt::KeyboardModifiers)>
        canDropHook;
    std::function<void(const QMimeData*, const QModelIndex& target, Qt::DropAction)> dropHook;

    // True while the view itself changes its selection in answer to a key
    // press (arrows, Page Down, type-ahead).
    bool isHandlingUserInput() const { return m_userInput; }
    // True from a press's hook until the view has placed its current row
    // under the pointer: nothing may scroll the rows meanwhile.
    bool isHandlingPress() const { return m_pressing; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!isNavigationKey(*event)) {
            event->ignore();
            return;
        }
        if (m_typeAhead.accepts(*event))
            m_typeAhead.add(*event);
        else
            m_typeAhead.reset();
        m_userInput = true;
        const QPersistentModelIndex before = this->currentIndex();
        View::keyPressEvent(event);
        selectUnmovedCurrent(*event, before);
        m_userInput = false;
    }

    bool event(QEvent* event) override
    {
        // Space belongs to a name being typed, not to the command bound to it.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Space && m_typeAhead.accepts(*key)) {
                event->accept();
                return true;
            }
        }
        return View::event(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const QModelIndex index = this->indexAt(event->position().toPoint());
        m_pressed = index;
        // A click ends the name being typed.
        m_typeAhead.reset();
        m_pressing = true;
        if (pressHook)
            pressHook(index, event->button(), event->modifiers());
        View::mousePressEvent(event);
        m_pressing = false;
    }

    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override
    {
        // Clicks select through the owner's rules (the tab's selection and
        // the anchor); the view must not apply its own on top of them.
        if (event != nullptr
            && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
                || event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonDblClick))
            return QItemSelectionModel::NoUpdate;
        return View::selectionCommand(index, event);
    }

    void startDrag(Qt::DropActions) override
    {
        if (dragHook && m_pressed.isValid())
            dragHook(m_pressed);
    }

    void dragEnterEvent(QDragEnterEvent* event) override { acceptDrag(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { acceptDrag(event); }

    void dropEvent(QDropEvent* event) override
    {
        acceptDrag(event);
        if (!event->isAccepted() || !dropHook)
            return;
        dropHook(event->mimeData(), this->indexAt(event->position().toPoint()), event->dropAction());
    }

private:
    // Moving the current item, and typing a name to jump to it.
    static bool isNavigationKey(const QKeyEvent& event)
    {
        switch (event.key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            break;
        }
        const Qt::KeyboardModifiers mods = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        return mods == Qt::NoModifier && !event.text().isEmpty() && event.text().front().isPrint();
    }

    // A view makes its first row current, unselected, when it takes the
    // focus; Home there (or Up, Page Up) moves nowhere, and the view would
    // then leave the selection alone. The row is selected as a move onto it
    // would select it, so that Home then F5 copies the first item.
    void selectUnmovedCurrent(const QKeyEvent& event, const QModelIndex& before)
    {
        const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
        const bool movement = event.key() == Qt::Key_Home || event.key() == Qt::Key_End || event.key() == Qt::Key_Up
                              || event.key() == Qt::Key_Down || event.key() == Qt::Key_PageUp
                              || event.key() == Qt::Key_PageDown;
        QItemSelectionModel* selection = this->selectionModel();
        const QModelIndex current = this->currentIndex();
        if (!movement || mods != Qt::NoModifier || selection == nullptr || !current.isValid() || current != before
            || selection->isSelected(current))
            return;
        selection->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    void acceptDrag(QDropEvent* event)
    {
        const QModelIndex target = this->indexAt(event->position().toPoint());
        const Qt::DropAction action = canDropHook ? canDropHook(event->mimeData(), target, event->possibleActions(),
                                                                event->modifiers())
                                                  : Qt::IgnoreAction;
        if (action == Qt::IgnoreAction) {
            event->ignore();
            return;
        }
        // The source learns what the drop does (it may remove a moved file).
        event->setDropAction(action);
        event->accept();
    }

    bool m_userInput = false;
    bool m_pressing = false;
    TypeAhead m_typeAhead;
    QPersistentModelIndex m_pressed;
};

}  // namespace corvane
