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
// How long another program may take to answer before it counts as silent.
constexpr std::chrono::milliseconds kReaderTimeout{2000};

}  // namespace

Pasteboard::Pasteboard(QObject* parent) : QObject(parent)
{
    if (auto* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &Pasteboard::bump);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        m_reader = X11ClipboardReader::open(qgetenv("DISPLAY"), kReaderTimeout);
}

Pasteboard::~Pasteboard() = default;

void Pasteboard::setForeignReader(std::unique_ptr<X11ClipboardReader> reader)
{
    m_reader = std::move(reader);
    m_contents.reset();
}

void Pasteboard::bump()
{
    ++m_changeCount;
    m_contents.reset();
    // Asked at once, so that the answer is usually in before anyone needs it.
    if (askedByReader())
        startReading();
    emit changed();
}

bool Pasteboard::askedByReader() const
{
    // Our own data is answered locally by Qt, with no round trip; asking the
    // display server for it would make the reader wait on this very thread.
    return m_reader && !QGuiApplication::clipboard()->ownsClipboard();
}

void Pasteboard::startReading()
{
    m_contents = Contents{{}, true, false, true};
    const std::uint64_t ticket = ++m_ticket;
    // The reader is joined before this object goes, so the queued call
    // cannot outlive it.
    m_reader->read(ticket, {kGnome.toLatin1(), kUriList.toLatin1(), kKdeCut.toLatin1()},
                   [this](const X11ClipboardReader::Answer& answer) {
                       QMetaObject::invokeMethod(this, [this, answer] { takeAnswer(answer); }, Qt::QueuedConnection);
                   });
}

void Pasteboard::takeAnswer(const X11ClipboardReader::Answer& answer)
{
    if (!contentsPending() || answer.ticket != m_ticket)
        return;  // already taken, or about an older change
    QMimeData wanted;
    for (const auto& [format, data] : answer.data)
        wanted.setData(QString::fromLatin1(format), data);
    m_contents = Contents{FileUri::readFiles(wanted), answer.answered, false, false};
    emit contentsKnown();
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
    if (m_contents && !m_contents->pending)
        return *m_contents;
    if (!askedByReader()) {
        m_contents = ask();
        return *m_contents;
    }
    if (!m_contents)
        startReading();
    if (const auto answer = m_reader->waitFor(m_ticket, briefWait))
        takeAnswer(*answer);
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
