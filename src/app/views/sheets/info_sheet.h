#pragma once

#include "app/models/workspace/summaries.h"
#include "app/views/sheets/sheet.h"

class QGridLayout;
class QLabel;
class QPushButton;

namespace corvane {

// The info sheet of one item: its name, then Kind, Size, Created, Modified
// and Permissions where known. The details are read off the UI thread; a
// folder's size shows "Calculating…" until its walk ends, and closing the
// sheet (destroying it) stops that walk. Close and Escape reject.
class InfoSheet : public Sheet {
    Q_OBJECT
public:
    InfoSheet(Path url, const Localization& loc, QWidget* parent, InfoReader readInfo = readFileInfo,
              DirectorySizer sizeOfFolder = measureDirectorySize);
    void relabel(const Localization& loc) override;

    // Null until the details have been read.
    InfoSheetModel* model() const { return m_model; }
    QString titleText() const;
    // The rows as shown: label and value, in order.
    std::vector<std::pair<QString, QString>> shownRows() const;
    QPushButton* closeButton() const { return m_close; }

private:
    void showRows();

    const Path m_url;
    Localization m_loc;
    DirectorySizer m_sizeOfFolder;
    InfoSheetModel* m_model = nullptr;
    QLabel* m_title;
    QGridLayout* m_rows;
    QPushButton* m_close;
};

}  // namespace corvane
