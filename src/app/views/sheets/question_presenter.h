#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>

#include "app/models/questions/question.h"

class QWidget;

namespace corvane {

class QuestionBoard;
class Sheet;

// The window's one presenter of questions: every question asked on the
// board opens its sheet, window-modal with open() (never a nested event
// loop), and however the sheet ends its answer goes back to the board by
// id. A withdrawn question's sheet closes without answering. UI thread
// only; `board` and `window` must outlive the presenter (a child of
// `window`).
class QuestionPresenter : public QObject {
    Q_OBJECT
public:
    QuestionPresenter(QuestionBoard* board, QWidget* window);
    ~QuestionPresenter() override;

    // The open sheet of that question; null once answered or withdrawn.
    Sheet* sheet(std::uint64_t id) const;
    // The sheet opened last that is still open; null when none.
    Sheet* openSheet() const;

private:
    struct Shown {
        QPointer<Sheet> sheet;
        // Set by a sheet's own answer buttons before it closes.
        std::shared_ptr<std::optional<QuestionAnswer>> given;
    };

    void present(const Question& question);
    Sheet* create(const Question& question, const std::shared_ptr<std::optional<QuestionAnswer>>& given);
    void finished(std::uint64_t id, QuestionKind kind, Sheet* sheet, int result);
    void closeQuietly(std::uint64_t id);

    QuestionBoard* m_board;
    QWidget* m_window;
    std::map<std::uint64_t, Shown> m_shown;
};

}  // namespace corvane
