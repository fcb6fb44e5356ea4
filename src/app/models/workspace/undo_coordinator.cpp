#include "app/models/workspace/undo_coordinator.h"

#include "app/models/support/async.h"

namespace corvane {

UndoCoordinator::UndoCoordinator(QObject* parent) : QObject(parent) {}

// Applies `change` and announces what it changed in either state.
template <typename Change>
void UndoCoordinator::change(Change change)
{
    const bool couldUndo = canUndo(), couldRedo = canRedo();
    change();
    if (couldUndo != canUndo())
        emit canUndoChanged();
    if (couldRedo != canRedo())
        emit canRedoChanged();
}

void UndoCoordinator::registerAction(Action forward, Action inverse)
{
    change([&] {
        m_undo.push_back({std::move(inverse), std::move(forward)});
        m_redo.clear();  // a new action ends the redo chain
        ++m_actions;
    });
}

void UndoCoordinator::registerUndoOnly(Action inverse)
{
    change([&] {
        m_undo.push_back({std::move(inverse), {}});
        m_redo.clear();
        ++m_actions;
    });
}

void UndoCoordinator::run(std::vector<Entry>& from, std::vector<Entry>& onto)
{
    if (from.empty() || m_running)
        return;
    Entry entry;
    change([&] {
        entry = std::move(from.back());
        from.pop_back();
        m_running = true;
    });
    runInBackground(
        this,
        [action = entry.run] {
            try {
                action();
            } catch (...) {
                // The actions report nothing: what could not be put back stays as it is.
            }
            return true;
        },
        [this, &onto, entry, actions = m_actions](bool) {
            change([&] {
                m_running = false;
                // A new action while this ran ended the redo chain.
                const bool chainEnded = &onto == &m_redo && actions != m_actions;
                if (entry.reverse && !chainEnded)
                    onto.push_back({entry.reverse, entry.run});
            });
            emit finished();
        });
}

void UndoCoordinator::undo() { run(m_undo, m_redo); }
void UndoCoordinator::redo() { run(m_redo, m_undo); }

}  // namespace corvane
