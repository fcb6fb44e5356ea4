#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>

namespace corvane {

// The undo stack of file operations (one per window). Undoing an action that
// has a forward effect makes that effect the redo action, and redoing it makes
// the inverse the undo action again, so such pairs alternate forever.
// Called on the UI thread; the actions themselves run on the background pool,
// as they touch the disk, one at a time: while one runs, nothing can be undone
// or redone, and finished() tells when it is done. A step may instead start
// work of its own (a job the transfers panel shows) and say when it is done.
class UndoCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)

public:
    using Action = std::function<void()>;
    // Starts its work on the UI thread and calls `done` there once it is over.
    using Step = std::function<void(std::function<void()> done)>;

    explicit UndoCoordinator(QObject* parent = nullptr);

    // Records an action whose effect (`forward`) has already happened: undo
    // runs `inverse`, redo runs `forward`, and so on. Clears the redo stack.
    void registerAction(Action forward, Action inverse);
    // Undo runs `inverse` once; there is no redo.
    void registerUndoOnly(Action inverse);
    void registerSteps(Step forward, Step inverse);
    void registerUndoOnlyStep(Step inverse);

    // While one lives, registrations go beneath every step already on the
    // undo stack, in the order made (the first lowest), and leave redo as it
    // is: for work done before this session, rebuilt once its records have
    // been read, which must not come before what the user did meanwhile.
    class Beneath {
    public:
        explicit Beneath(UndoCoordinator* undo) : m_undo(undo) { m_undo->m_beneath = 0; }
        ~Beneath() { m_undo->m_beneath.reset(); }
        Beneath(const Beneath&) = delete;
        Beneath& operator=(const Beneath&) = delete;

    private:
        UndoCoordinator* m_undo;
    };

    void undo();
    void redo();
    bool canUndo() const { return !m_running && !m_undo.empty(); }
    bool canRedo() const { return !m_running && !m_redo.empty(); }
    bool isRunning() const { return m_running; }

signals:
    void canUndoChanged();
    void canRedoChanged();
    // An undo or redo has run.
    void finished();

private:
    struct Entry {
        Step run;
        Step reverse;  // empty: no way back once run
    };

    Step onPool(Action action);
    void push(Step inverse, Step forward);

    void run(std::vector<Entry>& from, std::vector<Entry>& onto);
    template <typename Change>
    void change(Change change);

    std::vector<Entry> m_undo;
    std::vector<Entry> m_redo;
    bool m_running = false;
    std::optional<std::size_t> m_beneath;  // where a Beneath places the next step
    std::uint64_t m_actions = 0;  // how many were registered, to tell a new one
};

}  // namespace corvane
