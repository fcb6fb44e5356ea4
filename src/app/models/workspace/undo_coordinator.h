#pragma once

#include <functional>
#include <vector>

#include <QObject>

namespace corvane {

// The undo stack of file operations (one per window). An action registered
// while undoing becomes the redo action and one registered while redoing
// becomes the undo action, so register() pairs alternate forever.
// UI thread only; handlers run on it.
class UndoCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)

public:
    using Action = std::function<void()>;

    explicit UndoCoordinator(QObject* parent = nullptr);

    // Records an action whose effect (`forward`) has already happened: undo
    // runs `inverse`, redo runs `forward`, and so on. Clears the redo stack.
    void registerAction(Action forward, Action inverse);
    // Undo runs `inverse` once; there is no redo.
    void registerUndoOnly(Action inverse);

    void undo();
    void redo();
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }

signals:
    void canUndoChanged();
    void canRedoChanged();

private:
    // A handler runs and may register follow-ups, which land on the opposite
    // stack from the one it came from.
    using Handler = std::function<void(UndoCoordinator&)>;
    enum class Mode { normal, undoing, redoing };

    void push(Handler handler);
    void run(std::vector<Handler>& from, Mode mode);
    void notify(bool couldUndo, bool couldRedo);
    static Handler alternating(Action first, Action second);

    std::vector<Handler> m_undo;
    std::vector<Handler> m_redo;
    Mode m_mode = Mode::normal;
};

}  // namespace corvane
