#include "app/models/workspace/pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace corvane {

Pasteboard::Pasteboard(QObject* parent) : QObject(parent)
{
    if (auto* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &Pasteboard::bump);
}

void Pasteboard::bump()
{
    ++m_changeCount;
    emit changed();
}

void Pasteboard::writeFiles(const std::vector<Path>& paths, bool cut)
{
    auto* mime = new QMimeData;
    FileUri::writeFiles(*mime, paths, cut);
    QGuiApplication::clipboard()->setMimeData(mime);
}

void Pasteboard::writeText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

void Pasteboard::writeTextBytes(const QByteArray& text)
{
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain"), text);
    QGuiApplication::clipboard()->setMimeData(mime);
}

void Pasteboard::clear()
{
    QGuiApplication::clipboard()->clear();
}

FileUri::FileList Pasteboard::readFiles() const
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime == nullptr)
        return {};
    return FileUri::readFiles(*mime);
}

}  // namespace corvane
