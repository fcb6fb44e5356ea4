#include <gtest/gtest.h>

#include <memory>

#include <QSignalSpy>

#include "app/models/questions/question_board.h"

namespace corvane {

namespace {

Question alert(const QString& message)
{
    Question question;
    question.kind = QuestionKind::alert;
    question.message = message;
    return question;
}

}  // namespace

// Each answer reaches the reply of the question it names, once; an id no
// longer open (answered, withdrawn, or its asker gone) is dropped.
TEST(QuestionBoardTest, AnswersReachTheirQuestionOnceAndStaleOnesAreDropped)
{
    QuestionBoard board;
    QSignalSpy withdrawn(&board, &QuestionBoard::withdrawn);
    auto asker = std::make_unique<QObject>();
    QObject other;
    QStringList replies;
    const auto reply = [&](const QString& name) {
        return [&replies, name](const QuestionAnswer& answer) {
            replies << name + (answer.accepted ? "+" : "-");
        };
    };
    const std::uint64_t first = board.ask(alert("first"), asker.get(), reply("first"));
    const std::uint64_t second = board.ask(alert("second"), &other, reply("second"));
    const std::uint64_t third = board.ask(alert("third"), &other, reply("third"));
    EXPECT_NE(first, second);
    ASSERT_EQ(board.pending().size(), 3u);
    EXPECT_EQ(board.find(second)->message, "second");

    QuestionAnswer yes;
    yes.accepted = true;
    board.answer(second, yes);
    board.answer(second, QuestionAnswer{});  // answered already
    EXPECT_EQ(replies, QStringList{"second+"});

    asker.reset();  // a closed tab: its question goes unanswered
    ASSERT_EQ(withdrawn.count(), 1);
    EXPECT_EQ(withdrawn.at(0).at(0).value<std::uint64_t>(), first);
    board.answer(first, yes);
    board.withdraw(third);
    board.answer(third, yes);
    EXPECT_EQ(replies, QStringList{"second+"});
    EXPECT_TRUE(board.pending().empty());
    board.answer(12345, yes);  // never asked
}

}  // namespace corvane
