/*
 * Provides the base for all sheets: window modality, a flag set when the window is closed, a
 * relabel() call on each language change, and a factory for the bold headline label.
 */
#include "app/views/sheets/common/sheet.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>

namespace corvane {

Sheet::Sheet(QWidget* parent) : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
}

void Sheet::closeEvent(QCloseEvent* event)
{
    // Set before the base handles the close, and never cleared afterwards, so it stays true once
    // any close event has arrived.
    m_closedByWindow = true;
    QDialog::closeEvent(event);
}

void Sheet::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QDialog::changeEvent(event);
}

QLabel* Sheet::makeHeadline(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setBold(true);
    // Scales the inherited size by 1.2, so a 10-point font gives a 12-point headline.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

}  // namespace corvane
