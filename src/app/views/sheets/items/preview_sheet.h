#pragma once

#include "app/views/sheets/common/sheet.h"
#include "core/listing/file_item.h"

class QPushButton;

namespace corvane {

class PreviewWidget;

// The preview of one file, at least 640 × 460, with a Close button bound to
// Escape.
class PreviewSheet : public Sheet {
    Q_OBJECT
public:
    PreviewSheet(const Path& url, QWidget* parent);

    PreviewWidget* preview() const { return m_preview; }
    QPushButton* closeButton() const { return m_close; }

protected:
    void relabel() override;

private:
    PreviewWidget* m_preview;
    QPushButton* m_close;
};

}  // namespace corvane
