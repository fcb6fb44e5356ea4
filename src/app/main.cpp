#include <QApplication>

#include "app/models/icon_cache.h"
#include "app/views/main_window.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    corvane::applyDarkTheme();
    corvane::installIconTheme();
    corvane::MainWindow window;
    window.show();
    return app.exec();
}
