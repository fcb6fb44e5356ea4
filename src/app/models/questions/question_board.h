#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <QObject>
#include <QPointer>

#include "app/models/questions/question.h"

namespace corvane {

// The one place a window's models ask the user something. A model asks with
// a reply to run on the answer; the window's presenter shows each question
// as it is asked (asked) and gives the answer by id (answer). A question is
// withdrawn when its asker goes (a closed tab, an ended mount) or asks it to
// be: the presenter closes its sheet, and an answer arriving later for that
// id is dropped. Each reply runs at most once. UI thread only.
class QuestionBoard : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const QuestionAnswer&)>;

    explicit QuestionBoard(QObject* parent = nullptr);
    ~QuestionBoard() override;

    // Asks `question` on behalf of `asker` (on the UI thread; null: nobody
    // whose going withdraws it); returns the id the answer comes back with.
    std::uint64_t ask(Question question, QObject* asker, Reply reply);
    // Drops the question unanswered; its reply never runs.
    void withdraw(std::uint64_t id);
    // Every open question of `asker`.
    void withdrawAll(const QObject* asker);

    // The open questions, in the order they were asked.
    std::vector<Question> pending() const;
    const Question* find(std::uint64_t id) const;

public slots:
    // Runs the question's reply once; an unknown or withdrawn id is ignored.
    void answer(std::uint64_t id, const corvane::QuestionAnswer& answer);

signals:
    void asked(const corvane::Question& question);
    void withdrawn(std::uint64_t id);

private:
    struct Open {
        Question question;
        QPointer<QObject> asker;
        bool tied = false;  // asked by an object, so only answered while it lives
        Reply reply;
        QMetaObject::Connection gone;
    };
    std::map<std::uint64_t, Open> m_open;
    std::uint64_t m_nextId = 1;
};

}  // namespace corvane
