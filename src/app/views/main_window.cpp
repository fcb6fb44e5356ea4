/*
 * Builds the main window as a horizontal splitter of two SimplePaneViews, each over its own
 * TabModel: the home folder on the left and the documents folder on the right. Also provides
 * applyDarkTheme, which sets the application-wide look. Qt path strings are turned into Path
 * through the local file-name encoding.
 */
#include "app/views/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyleFactory>

#include "app/models/tab_model.h"
#include "app/models/theme.h"
#include "app/views/simple_pane_view.h"

namespace corvane {

namespace {

Path localPath(const QString& path)
{
    // encodeName gives the path in the platform's 8-bit file-name encoding, which is what Path is
    // built from.
    return Path(QFile::encodeName(path).toStdString());
}

Path documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // When the platform reports no documents location, the home folder is used instead.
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
    // The initial window size; the splitter divides the width between the two panes.
    resize(1100, 700);
}

void applyDarkTheme()
{
    const Theme& theme = Theme::standardDark();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(theme.palette());
    qApp->setStyleSheet(theme.styleSheet());
}

}  // namespace corvane
