/*
 * Keeps the undo and redo stacks. Registrations wrap plain actions into steps that run on the
 * background pool; push files each pair on the undo stack, or beneath it while a Beneath lives.
 * run pops one entry, marks the coordinator busy and, once the step calls done, moves its reverse
 * onto the other stack. Every mutation goes through change() so canUndoChanged and canRedoChanged
 * fire only when those states flip.
 */
#include "app/models/workspace/undo_coordinator.h"

#include <QPointer>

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

UndoCoordinator::Step UndoCoordinator::onPool(Action action)
{
    // An empty action gives an empty step, which an Entry stores as no way back.
    if (!action)
        return {};
    return [this, action = std::move(action)](std::function<void()> done) {
        runInBackground(
            this,
            [action] {
                try {
                    action();
                } catch (...) {
                    // The actions report nothing: what could not be put back stays as it is.
                }
                // The result is ignored: done is called whether or not the action threw.
                return true;
            },
            [done = std::move(done)](bool) { done(); });
    };
}

void UndoCoordinator::push(Step inverse, Step forward)
{
    change([&] {
        if (m_beneath) {
            // The index advances on each insertion, so steps keep their order: starting at 0, the
            // first goes to 0 and the second to 1, above it but below older steps. Redo and
            // m_actions stay untouched.
            m_undo.insert(m_undo.begin() + std::ptrdiff_t((*m_beneath)++), {std::move(inverse), std::move(forward)});
            return;
        }
        m_undo.push_back({std::move(inverse), std::move(forward)});
        m_redo.clear();  // a new action ends the redo chain
        ++m_actions;
    });
}

void UndoCoordinator::registerAction(Action forward, Action inverse)
{
    push(onPool(std::move(inverse)), onPool(std::move(forward)));
}

void UndoCoordinator::registerUndoOnly(Action inverse) { push(onPool(std::move(inverse)), {}); }
void UndoCoordinator::registerSteps(Step forward, Step inverse) { push(std::move(inverse), std::move(forward)); }
void UndoCoordinator::registerUndoOnlyStep(Step inverse) { push(std::move(inverse), {}); }

void UndoCoordinator::run(std::vector<Entry>& from, std::vector<Entry>& onto)
{
    // A request while a step runs is dropped, which keeps steps to one at a time.
    if (from.empty() || m_running)
        return;
    Entry entry;
    change([&] {
        entry = std::move(from.back());
        from.pop_back();
        m_running = true;
    });
    QPointer<UndoCoordinator> self(this);
    // The entry is captured by copy because the local is gone once the step works asynchronously.
    // self turns the callback into a no-op if the coordinator was destroyed meanwhile.
    entry.run([self, &onto, entry, actions = m_actions] {
        if (!self)
            return;
        self->change([&] {
            self->m_running = false;
            // A new action while this ran ended the redo chain.
            const bool chainEnded = &onto == &self->m_redo && actions != self->m_actions;
            // An undo-only entry has no reverse and is not carried over, so it runs once.
            if (entry.reverse && !chainEnded)
                onto.push_back({entry.reverse, entry.run});
        });
        emit self->finished();
    });
}

void UndoCoordinator::undo() { run(m_undo, m_redo); }
void UndoCoordinator::redo() { run(m_redo, m_undo); }

}  // namespace corvane
