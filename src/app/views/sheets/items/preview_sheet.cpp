/*
 * Wraps a PreviewWidget in a sheet with a single Close button below a divider. The window title is
 * the file's display name and never changes. relabel updates only the accessible name and the
 * button text.
 */
#include "app/views/sheets/items/preview_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/views/preview/preview_widget.h"

namespace corvane {

PreviewSheet::PreviewSheet(const Path& url, QWidget* parent)
    : Sheet(parent), m_preview(new PreviewWidget(this)), m_close(new QPushButton(this))
{
    m_preview->setMinimumSize(640, 460);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    m_close->setDefault(true);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 8);
    row->addStretch();
    row->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_preview, 1);
    layout->addWidget(line);
    layout->addLayout(row);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Set outside relabel because the file's name does not depend on the language.
    setWindowTitle(displayName(lastComponent(url)));
    relabel();
    // The url is handed over only after the layout and labels are in place.
    m_preview->setUrl(url);
    m_close->setFocus();
}

void PreviewSheet::relabel()
{
    const Localization loc = currentLocalization();
    setAccessibleName(loc.text(L10nKey::preview));
    m_close->setText(loc.text(L10nKey::close));
    m_close->setAccessibleName(loc.text(L10nKey::close));
}

}  // namespace corvane
