#include "app/models/workspace/x11_clipboard_reader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include <xcb/xcb.h>

namespace corvane {

namespace {

using Clock = std::chrono::steady_clock;

// A reply or event from xcb, which the caller frees.
template <typename T>
using XcbPtr = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbPtr<T> own(T* pointer)
{
    return XcbPtr<T>(pointer, &std::free);
}

// Beyond this an answer is not a list of files anyone pastes.
constexpr std::size_t maxAnswerBytes = 64u << 20;

}  // namespace

// The reader's connection, its window (where owners put their answers) and
// the atoms it uses. Only the reader's thread touches it, but for `wake`.
struct X11ClipboardReader::Connection {
    xcb_connection_t* x = nullptr;
    xcb_window_t window = XCB_NONE;
    xcb_atom_t clipboard = XCB_NONE;
    xcb_atom_t targets = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
    xcb_atom_t stamp = XCB_NONE;  // changed only to learn the server's time
    // Each read takes the next of these for its answers, so that an owner's
    // late answer to an earlier read cannot overwrite or delete this one's.
    std::vector<xcb_atom_t> properties;
    std::size_t reads = 0;
    // The current read's property and time: an owner names both in its
    // answer, which tells it apart from a late answer to an earlier read.
    xcb_atom_t property = XCB_NONE;
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    std::unordered_map<std::string, xcb_atom_t> formats;
    int wake = -1;  // an eventfd that ends a wait early

    ~Connection()
    {
        if (x != nullptr)
            xcb_disconnect(x);
        if (wake >= 0)
            ::close(wake);
    }

    xcb_atom_t atom(const QByteArray& name)
    {
        const auto found = formats.find(name.toStdString());
        if (found != formats.end())
            return found->second;
        const auto reply = own(xcb_intern_atom_reply(
            x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(name.size()), name.constData()), nullptr));
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_NONE);
        formats.emplace(name.toStdString(), result);
        return result;
    }

    enum class Got { data, refused, noAnswer };
    using Interrupted = std::function<bool()>;

    // The next event `wanted` accepts; null at the deadline, on a broken
    // connection or when `interrupted` says so.
    template <typename Wanted>
    XcbPtr<xcb_generic_event_t> waitFor(Wanted wanted, Clock::time_point deadline, const Interrupted& interrupted)
    {
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
                auto owned = own(event);
                if (wanted(*owned))
                    return owned;
            }
            if (xcb_connection_has_error(x) || interrupted())
                return own<xcb_generic_event_t>(nullptr);
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return own<xcb_generic_event_t>(nullptr);
            pollfd fds[] = {{xcb_get_file_descriptor(x), POLLIN, 0}, {wake, POLLIN, 0}};
            ::poll(fds, 2, static_cast<int>(left));
            if (fds[1].revents & POLLIN) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto n = ::read(wake, &count, sizeof count);
            }
        }
    }

    // Starts a read: its own property, and the server's time now (carried by
    // the notice of a property change). False at the deadline.
    bool beginRead(Clock::time_point deadline, const Interrupted& interrupted)
    {
        property = properties[reads++ % properties.size()];
        xcb_delete_property(x, window, property);
        const xcb_timestamp_t previous = time;
        // The server counts milliseconds: a read begun within the same one as
        // the last asks again, as two reads must not share a time.
        do {
            xcb_change_property(x, XCB_PROP_MODE_APPEND, window, stamp, XCB_ATOM_INTEGER, 32, 0, nullptr);
            xcb_flush(x);
            const auto event = waitFor(
                [&](const xcb_generic_event_t& e) {
                    if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                        return false;
                    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
                    return notify.window == window && notify.atom == stamp;
                },
                deadline, interrupted);
            if (!event)
                return false;
            time = reinterpret_cast<const xcb_property_notify_event_t&>(*event).time;
        } while (time == previous);
        return true;
    }

    // Whether `notify` answers the current read's request for `target`. A
    // late answer to an earlier read names that read's time; an owner that
    // gives no time is believed only when it wrote into this read's property.
    bool answers(const xcb_selection_notify_event_t& notify, xcb_atom_t target) const
    {
        if (notify.requestor != window || notify.selection != clipboard || notify.target != target)
            return false;
        if (notify.time == XCB_CURRENT_TIME)
            return notify.property == property;
        return notify.time == time && (notify.property == property || notify.property == XCB_NONE);
    }

    // Takes the property off our window; `type` tells INCR transfers apart.
    std::optional<QByteArray> takeProperty(xcb_atom_t* type = nullptr)
    {
        const auto reply = own(xcb_get_property_reply(
            x, xcb_get_property(x, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, maxAnswerBytes / 4), nullptr));
        if (!reply)
            return std::nullopt;
        if (type != nullptr)
            *type = reply->type;
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
        return QByteArray(bytes, xcb_get_property_value_length(reply.get()));
    }

    // An answer too large for one property comes in pieces, each announced
    // by a new value of the property and taken by deleting it; an empty
    // piece ends it.
    std::optional<QByteArray> takeIncrementally(Clock::time_point deadline, const Interrupted& interrupted)
    {
        QByteArray all;
        for (;;) {
            const auto event = waitFor(
                [&](const xcb_generic_event_t& e) {
                    if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                        return false;
                    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
                    return notify.window == window && notify.atom == property
                           && notify.state == XCB_PROPERTY_NEW_VALUE;
                },
                deadline, interrupted);
            if (!event)
                return std::nullopt;
            const std::optional<QByteArray> piece = takeProperty();
            if (!piece || all.size() + piece->size() > static_cast<qsizetype>(maxAnswerBytes))
                return std::nullopt;
            if (piece->isEmpty())
                return all;
            all += *piece;
        }
    }

    // Asks the owner for the clipboard as `target` and waits for its answer.
    Got convert(xcb_atom_t target, QByteArray& out, Clock::time_point deadline, const Interrupted& interrupted)
    {
        xcb_delete_property(x, window, property);
        xcb_convert_selection(x, window, clipboard, target, property, time);
        xcb_flush(x);
        const auto event = waitFor(
            [&](const xcb_generic_event_t& e) {
                return (e.response_type & 0x7f) == XCB_SELECTION_NOTIFY
                       && answers(reinterpret_cast<const xcb_selection_notify_event_t&>(e), target);
            },
            deadline, interrupted);
        if (!event)
            return Got::noAnswer;
        if (reinterpret_cast<const xcb_selection_notify_event_t&>(*event).property == XCB_NONE)
            return Got::refused;
        xcb_atom_t type = XCB_NONE;
        std::optional<QByteArray> data = takeProperty(&type);
        if (data && type == incr)
            data = takeIncrementally(deadline, interrupted);
        if (!data)
            return Got::noAnswer;
        out = std::move(*data);
        return Got::data;
    }
};

std::unique_ptr<X11ClipboardReader> X11ClipboardReader::open(const QByteArray& display,
                                                             std::chrono::milliseconds timeout)
{
    if (display.isEmpty())
        return nullptr;
    auto connection = std::make_unique<Connection>();
    int screenNumber = 0;
    connection->x = xcb_connect(display.constData(), &screenNumber);
    if (xcb_connection_has_error(connection->x))
        return nullptr;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection->x));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return nullptr;
    // Never mapped: it only receives the owners' answers.
    connection->window = xcb_generate_id(connection->x);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection->x, XCB_COPY_FROM_PARENT, connection->window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    connection->clipboard = connection->atom("CLIPBOARD");
    connection->targets = connection->atom("TARGETS");
    connection->incr = connection->atom("INCR");
    connection->stamp = connection->atom("CORVANE_CLIPBOARD_TIME");
    for (int i = 0; i < 4; ++i) {
        const xcb_atom_t property = connection->atom("CORVANE_CLIPBOARD_" + QByteArray::number(i));
        if (property == XCB_NONE)
            return nullptr;
        connection->properties.push_back(property);
    }
    connection->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (connection->wake < 0 || connection->stamp == XCB_NONE)
        return nullptr;
    return std::unique_ptr<X11ClipboardReader>(new X11ClipboardReader(std::move(connection), timeout));
}

X11ClipboardReader::X11ClipboardReader(std::unique_ptr<Connection> connection, std::chrono::milliseconds timeout)
    : m_connection(std::move(connection)), m_timeout(timeout), m_thread([this] { run(); })
{
}

X11ClipboardReader::~X11ClipboardReader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_superseded = true;
    m_wake.notify_all();
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(m_connection->wake, &one, sizeof one);
    m_thread.join();
}

void X11ClipboardReader::read(std::uint64_t ticket, std::vector<QByteArray> formats, Done done)
{
    {
        const std::lock_guard lock(m_mutex);
        m_job = Job{ticket, std::move(formats), std::move(done)};
        m_superseded = true;
    }
    m_wake.notify_all();
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(m_connection->wake, &one, sizeof one);
}

std::optional<X11ClipboardReader::Answer> X11ClipboardReader::waitFor(std::uint64_t ticket,
                                                                      std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    m_answered.wait_for(lock, wait, [&] { return m_last && m_last->ticket == ticket; });
    if (m_last && m_last->ticket == ticket)
        return m_last;
    return std::nullopt;
}

void X11ClipboardReader::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_job; });
            if (m_stop)
                return;
            job = std::move(*m_job);
            m_job.reset();
            m_superseded = false;
        }
        const Answer answer = fetch(job);
        {
            const std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
            if (m_superseded)
                continue;  // cut short for a newer question: nobody wants it
            m_last = answer;
        }
        m_answered.notify_all();
        if (job.done)
            job.done(answer);
    }
}

X11ClipboardReader::Answer X11ClipboardReader::fetch(const Job& job)
{
    Connection& c = *m_connection;
    const Clock::time_point deadline = Clock::now() + m_timeout;
    const Connection::Interrupted interrupted = [this] { return m_superseded.load(); };
    Answer answer{job.ticket, false, {}};
    if (!c.beginRead(deadline, interrupted))
        return answer;
    QByteArray list;
    switch (c.convert(c.targets, list, deadline, interrupted)) {
    case Connection::Got::noAnswer:
        return answer;
    case Connection::Got::refused:  // no owner, or one that offers nothing
        answer.answered = true;
        return answer;
    case Connection::Got::data:
        break;
    }
    std::vector<xcb_atom_t> offered(static_cast<std::size_t>(list.size()) / sizeof(xcb_atom_t));
    std::memcpy(offered.data(), list.constData(), offered.size() * sizeof(xcb_atom_t));
    for (const QByteArray& format : job.formats) {
        const xcb_atom_t target = c.atom(format);
        if (target == XCB_NONE || std::find(offered.begin(), offered.end(), target) == offered.end())
            continue;
        QByteArray data;
        const Connection::Got got = c.convert(target, data, deadline, interrupted);
        if (got == Connection::Got::noAnswer)
            return answer;
        if (got == Connection::Got::data)
            answer.data.emplace(format, std::move(data));
    }
    answer.answered = true;
    return answer;
}

}  // namespace corvane
