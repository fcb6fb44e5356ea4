#include "app/views/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyleFactory>

#include "app/models/tab_model.h"
#include "app/views/simple_pane_view.h"

namespace corvane {

namespace {

Path localPath(const QString& path)
{
    return Path(QFile::encodeName(path).toStdString());
}

Path documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return localPath(documents.isEmpty() ? QDir::homePath() : documents);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Corvane"));
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    auto* leftTab = new TabModel(localPath(QDir::homePath()), false, this);
    auto* rightTab = new TabModel(documentsFolder(), false, this);
    m_left = new SimplePaneView(leftTab, splitter);
    m_right = new SimplePaneView(rightTab, splitter);
    splitter->addWidget(m_left);
    splitter->addWidget(m_right);
    setCentralWidget(splitter);
    resize(1100, 700);
}

void applyDarkTheme()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x1e, 0x1f, 0x22));
    p.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Base, QColor(0x17, 0x18, 0x1a));
    p.setColor(QPalette::AlternateBase, QColor(0x22, 0x23, 0x26));
    p.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Button, QColor(0x2a, 0x2b, 0x2f));
    p.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x5f, 0xa8));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0x2a, 0x2b, 0x2f));
    p.setColor(QPalette::ToolTipText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8a, 0x8a));
    QApplication::setPalette(p);
}

}  // namespace corvane
