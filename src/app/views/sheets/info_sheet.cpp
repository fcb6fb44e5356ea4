/*
 * Shows one item's details in a fixed-width sheet: a selectable title, a rule, a two-column grid
 * of label and value rows, and a Close button that rejects. The constructor shows the name taken
 * from the path at once, then reads the file info through runInBackground. When the result
 * arrives, the callback builds an InfoSheetModel, takes its title and fills the grid. Both the
 * model's rowsChanged signal and relabel() rebuild the grid from scratch through showRows(). The
 * localization is kept in m_loc so the model, made later, starts in the current language.
 */
#include "app/views/sheets/info_sheet.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/models/settings/theme.h"
#include "app/models/support/async.h"

namespace corvane {

InfoSheet::InfoSheet(Path url, const Localization& loc, QWidget* parent, InfoReader readInfo,
                     DirectorySizer sizeOfFolder)
    : Sheet(parent),
      m_url(std::move(url)),
      m_loc(loc),
      m_sizeOfFolder(std::move(sizeOfFolder)),
      m_title(makeHeadline(this)),
      m_rows(new QGridLayout),
      m_close(new QPushButton(this))
{
    m_title->setText(displayName(lastComponent(m_url)));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    m_rows->setHorizontalSpacing(10);
    m_rows->setVerticalSpacing(10);
    m_rows->setColumnMinimumWidth(0, 90);
    m_rows->setColumnStretch(1, 1);
    m_close->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(m_title);
    layout->addWidget(line);
    layout->addLayout(m_rows);
    layout->addLayout(buttons);
    setFixedWidth(380);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Runs before the read starts, so the window title and the Close text are in place even while
    // the details are still loading.
    relabel(loc);

    // A stat can hang on a dead network mount; the sheet opens at once.
    runInBackground(
        this, [readInfo = std::move(readInfo), url = m_url] { return readInfo(url); },
        [this](std::optional<FileInfo> info) {
            // Uses m_loc as it is when the result arrives, so a language change made during the
            // read is already applied. An empty optional is passed on to the model unchanged.
            m_model = new InfoSheetModel(m_url, std::move(info), m_loc, m_sizeOfFolder, this);
            connect(m_model, &InfoSheetModel::rowsChanged, this, &InfoSheet::showRows);
            m_title->setText(m_model->title());
            showRows();
        });
    m_close->setFocus();
}

QString InfoSheet::titleText() const
{
    return m_title->text();
}

void InfoSheet::showRows()
{
    // takeAt(0) empties the grid until it returns null. The widget must be deleted as well as the
    // item, because takeAt only detaches the item from the layout.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Until the read finishes there is no model, and the grid stays empty.
    if (m_model == nullptr)
        return;
    QPalette dimmed = palette();
    dimmed.setColor(QPalette::WindowText, Theme::standardDark().secondaryForeground);
    int line = 0;
    for (const InfoSheetModel::Row& row : m_model->rows()) {
        auto* label = new QLabel(m_model->labelText(row), this);
        label->setPalette(dimmed);
        // Matches the 90-pixel minimum width set on column 0, so every label lines up.
        label->setFixedWidth(90);
        auto* value = new QLabel(row.value, this);
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The value is announced under its row label, so a screen reader names the size value by
        // the Size label text.
        value->setAccessibleName(label->text());
        m_rows->addWidget(label, line, 0, Qt::AlignLeft | Qt::AlignTop);
        m_rows->addWidget(value, line, 1, Qt::AlignLeft | Qt::AlignTop);
        ++line;
    }
}

std::vector<std::pair<QString, QString>> InfoSheet::shownRows() const
{
    std::vector<std::pair<QString, QString>> out;
    // Skips any row that lacks a label or a value cell, so only complete pairs are returned, in
    // grid order.
    for (int line = 0; line < m_rows->rowCount(); ++line) {
        QLayoutItem* label = m_rows->itemAtPosition(line, 0);
        QLayoutItem* value = m_rows->itemAtPosition(line, 1);
        if (label == nullptr || value == nullptr)
            continue;
        out.emplace_back(static_cast<QLabel*>(label->widget())->text(), static_cast<QLabel*>(value->widget())->text());
    }
    return out;
}

void InfoSheet::relabel(const Localization& loc)
{
    // Stored so the model, if it is created later, starts in this language.
    m_loc = loc;
    setWindowTitle(loc.text(L10nKey::getInfo));
    setAccessibleName(loc.text(L10nKey::getInfo));
    m_close->setText(loc.text(L10nKey::close));
    m_close->setAccessibleName(loc.text(L10nKey::close));
    // The row labels come from the model, so the model gets the new localization and the grid is
    // rebuilt.
    if (m_model != nullptr) {
        m_model->setLocalization(loc);
        showRows();
    }
}

}  // namespace corvane
