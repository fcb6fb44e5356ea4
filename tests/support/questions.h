#pragma once

#include <optional>

#include "app/models/questions/question_board.h"

namespace corvane::test {

// The newest open question of `kind` on the board; absent when none.
inline std::optional<Question> openQuestion(const QuestionBoard& board, QuestionKind kind)
{
    std::optional<Question> found;
    for (const Question& question : board.pending()) {
        if (question.kind == kind)
            found = question;
    }
    return found;
}

// Answers the open conflict question as its sheet's button would.
inline void answerConflict(QuestionBoard& board, ConflictResolution resolution, bool applyToAll = true)
{
    if (const auto question = openQuestion(board, QuestionKind::conflict)) {
        QuestionAnswer answer;
        answer.conflict = ConflictAnswer{resolution, applyToAll};
        board.answer(question->id, answer);
    }
}

// Answers the open item-error question.
inline void answerItemError(QuestionBoard& board, ErrorAnswer error)
{
    if (const auto question = openQuestion(board, QuestionKind::itemError)) {
        QuestionAnswer answer;
        answer.error = error;
        board.answer(question->id, answer);
    }
}

}  // namespace corvane::test
