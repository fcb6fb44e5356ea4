#include "app/models/workspace/pasteboard.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>

namespace corvane {

namespace {

const QString kGnome = QStringLiteral("x-special/gnome-copied-files");
const QString kUriList = QStringLiteral("text/uri-list");
const QString kKdeCut = QStringLiteral("application/x-kde-cutselection");

}  // namespace

Pasteboard::Pasteboard(QObject* parent) : QObject(parent)
{
    if (auto* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &Pasteboard::bump);
}

void Pasteboard::bump()
{
    ++m_changeCount;
    m_contents.reset();
    emit changed();
}

void Pasteboard::writeFiles(const std::vector<Path>& paths, bool cut)
{
    auto* mime = new QMimeData;
    FileUri::writeFiles(*mime, paths, cut);
    QGuiApplication::clipboard()->setMimeData(mime);
    // What we just wrote needs no asking.
    m_contents = Contents{FileUri::FileList{paths, cut && !paths.empty()}, true, true};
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

const Pasteboard::Contents& Pasteboard::contents()
{
    if (!m_contents)
        m_contents = ask();
    return *m_contents;
}

Pasteboard::Contents Pasteboard::ask() const
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime == nullptr)
        return {};
    // Every call on another program's data is a round trip to it: list the
    // formats once, then read only the ones that matter, and stop at the first
    // that goes unanswered.
    QElapsedTimer clock;
    auto silent = [&](bool empty) { return empty && clock.elapsed() >= m_noAnswerAfter.count(); };
    clock.start();
    const QStringList formats = mime->formats();
    if (silent(formats.isEmpty()))
        return Contents{{}, false};

    QMimeData wanted;
    for (const QString& format : {kGnome, kUriList, kKdeCut}) {
        if (!formats.contains(format))
            continue;
        // The GNOME list names the files itself.
        if (format == kUriList && wanted.data(kGnome).contains('\n'))
            continue;
        clock.restart();
        const QByteArray data = mime->data(format);
        if (silent(data.isEmpty()))
            return Contents{{}, false};
        wanted.setData(format, data);
    }
    Contents contents;
    contents.ours = QGuiApplication::clipboard()->ownsClipboard();
    contents.files = FileUri::readFiles(wanted);
    return contents;
}

}  // namespace corvane
