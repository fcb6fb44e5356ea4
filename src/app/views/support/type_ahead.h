#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QString>

namespace corvane {

// A name typed into an item view to jump to the row it starts: the keys typed
// so far, begun anew after a pause longer than the platform's keyboard input
// interval, as Qt's item views time their own search. While a name is under
// way, Space is one of its characters rather than the key of a command, so
// "my file" can be typed. UI thread only.
class TypeAhead {
public:
    // Whether the key would add to a name: printable text without Ctrl, Alt
    // or Meta; Space only while a name is under way.
    bool accepts(const QKeyEvent& event) const
    {
        const Qt::KeyboardModifiers mods = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (mods != Qt::NoModifier || event.text().isEmpty() || !event.text().front().isPrint())
            return false;
        return event.key() != Qt::Key_Space || inProgress();
    }

    // Adds the key's text to the name and returns the name so far.
    QString add(const QKeyEvent& event)
    {
        if (!inProgress())
            m_typed.clear();
        m_typed += event.text();
        m_last.start();
        return m_typed;
    }

    bool inProgress() const
    {
        return m_last.isValid() && m_last.elapsed() < QApplication::keyboardInputInterval();
    }

    // Another key (an arrow, a click) ends the name.
    void reset()
    {
        m_typed.clear();
        m_last.invalidate();
    }

private:
    QString m_typed;
    QElapsedTimer m_last;
};

}  // namespace corvane
