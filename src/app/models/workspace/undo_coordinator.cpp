#include "app/models/workspace/undo_coordinator.h"

namespace corvane {

UndoCoordinator::UndoCoordinator(QObject* parent) : QObject(parent) {}

UndoCoordinator::Handler UndoCoordinator::alternating(Action first, Action second)
{
    return [first, second](UndoCoordinator& coordinator) {
        first();
        coordinator.push(alternating(second, first));
    };
}

void UndoCoordinator::registerAction(Action forward, Action inverse)
{
    push(alternating(std::move(inverse), std::move(forward)));
}

void UndoCoordinator::registerUndoOnly(Action inverse)
{
    push([inverse = std::move(inverse)](UndoCoordinator&) { inverse(); });
}

void UndoCoordinator::push(Handler handler)
{
    const bool couldUndo = canUndo(), couldRedo = canRedo();
    switch (m_mode) {
    case Mode::normal:
        m_undo.push_back(std::move(handler));
        m_redo.clear();  // a new action ends the redo chain
        break;
    case Mode::undoing:
        m_redo.push_back(std::move(handler));
        break;
    case Mode::redoing:
        m_undo.push_back(std::move(handler));
        break;
    }
    notify(couldUndo, couldRedo);
}

void UndoCoordinator::run(std::vector<Handler>& from, Mode mode)
{
    if (from.empty() || m_mode != Mode::normal)
        return;
    const bool couldUndo = canUndo(), couldRedo = canRedo();
    Handler handler = std::move(from.back());
    from.pop_back();
    m_mode = mode;
    handler(*this);
    m_mode = Mode::normal;
    notify(couldUndo, couldRedo);
}

void UndoCoordinator::undo() { run(m_undo, Mode::undoing); }
void UndoCoordinator::redo() { run(m_redo, Mode::redoing); }

void UndoCoordinator::notify(bool couldUndo, bool couldRedo)
{
    if (couldUndo != canUndo())
        emit canUndoChanged();
    if (couldRedo != canRedo())
        emit canRedoChanged();
}

}  // namespace corvane
