/*
 * Keeps the open questions by id and routes each answer to its reply callback. ask() numbers and
 * stores a question, and when an asker is given, withdraws the question once that asker is
 * destroyed. answer() and withdraw() both remove the entry, so each question gets at most one
 * reply.
 */
#include "app/models/questions/question_board.h"

#include <utility>

namespace corvane {

QuestionBoard::QuestionBoard(QObject* parent) : QObject(parent) {}

QuestionBoard::~QuestionBoard()
{
    // Cuts every asker's destroyed connection, so no later destruction reaches withdraw() on this
    // board.
    for (auto& [id, open] : m_open)
        disconnect(open.gone);
}

std::uint64_t QuestionBoard::ask(Question question, QObject* asker, Reply reply)
{
    const std::uint64_t id = m_nextId++;
    question.id = id;
    Open& open = m_open[id];
    open.question = question;
    open.asker = asker;
    open.tied = asker != nullptr;
    open.reply = std::move(reply);
    if (asker != nullptr)
        open.gone = connect(asker, &QObject::destroyed, this, [this, id] { withdraw(id); });
    emit asked(question);
    return id;
}

void QuestionBoard::withdraw(std::uint64_t id)
{
    const auto it = m_open.find(id);
    if (it == m_open.end())
        return;
    disconnect(it->second.gone);
    m_open.erase(it);
    emit withdrawn(id);
}

void QuestionBoard::withdrawAll(const QObject* asker)
{
    // The ids are collected first because withdraw() erases from m_open, which would invalidate
    // this loop's iterator.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, open] : m_open) {
        if (open.asker == asker)
            ids.push_back(id);
    }
    for (const std::uint64_t id : ids)
        withdraw(id);
}

std::vector<Question> QuestionBoard::pending() const
{
    std::vector<Question> questions;
    for (const auto& [id, open] : m_open)
        questions.push_back(open.question);
    return questions;
}

const Question* QuestionBoard::find(std::uint64_t id) const
{
    const auto it = m_open.find(id);
    return it != m_open.end() ? &it->second.question : nullptr;
}

void QuestionBoard::answer(std::uint64_t id, const QuestionAnswer& answer)
{
    const auto it = m_open.find(id);
    if (it == m_open.end())
        return;
    // Taken out first: the reply may ask again, or withdraw others.
    Open open = std::move(it->second);
    m_open.erase(it);
    disconnect(open.gone);
    // A question asked without an asker always gets its reply; a tied one gets it only while its
    // asker still tests non-null.
    if ((!open.tied || open.asker) && open.reply)
        open.reply(answer);
}

}  // namespace corvane
