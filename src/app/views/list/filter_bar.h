#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace corvane {

// The list's filter bar: a search symbol, the filter field and a close
// button. Holds no state of its own; the list view binds the field to the
// tab's filter text.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    explicit FilterBar(QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QToolButton* closeButton() const { return m_close; }

    // Sets the field's text without reporting it as typed.
    void setText(const QString& text);

signals:
    void textEdited(const QString& text);
    void submitted();       // Return: keep the filter, hand focus back
    void closeRequested();  // Escape or the close button

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relabel();

    QLabel* m_symbol;
    QLineEdit* m_field;
    QToolButton* m_close;
};

}  // namespace corvane
