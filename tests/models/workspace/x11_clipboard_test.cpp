// The clipboard of another program on a real X server (an Xvfb of the test's
// own), read off the UI thread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <xcb/xcb.h>

#include "app/models/actions/pane_actions.h"
#include "app/models/settings/error_messages.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/pasteboard.h"
#include "app/models/workspace/workspace_model.h"
#include "app/models/workspace/x11_clipboard_reader.h"
#include "support/temp_tree.h"

namespace corvane {

using namespace std::chrono_literals;
using test::waitUntil;

namespace {

// An X server for one test; absent when Xvfb is not installed.
class ScopedXvfb {
public:
    ScopedXvfb()
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(pipeFds[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(pipeFds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "64x64x24",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        pollfd ready{pipeFds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&ready, 1, 10000) > 0 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipeFds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~ScopedXvfb()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// Orders a FakeOwner's answers against the reader and other owners.
struct OwnerSteps {
    std::atomic<bool>* asked = nullptr;              // set once a request came in
    const std::atomic<bool>* answerAfter = nullptr;  // answers only once this is set
    std::atomic<bool>* answered = nullptr;           // set once the server has the answer
};

// Another program owning the clipboard, on its own thread and connection.
class FakeOwner {
public:
    enum class Behaviour {
        answers,
        silent,            // a stopped program: never answers
        diesAfterTargets,  // lists its formats, then is gone before sending any
        refuses,           // a program that no longer holds the clipboard
    };

    FakeOwner(const std::string& display, Behaviour behaviour, std::map<std::string, QByteArray> formats,
              OwnerSteps steps = {})
        : m_behaviour(behaviour), m_formats(std::move(formats)), m_steps(steps)
    {
        m_x = xcb_connect(display.c_str(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
        m_window = xcb_generate_id(m_x);
        xcb_create_window(m_x, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_clipboard = atom("CLIPBOARD");
        m_targets = atom("TARGETS");
        xcb_set_selection_owner(m_x, m_window, m_clipboard, XCB_CURRENT_TIME);
        auto* owner = xcb_get_selection_owner_reply(m_x, xcb_get_selection_owner(m_x, m_clipboard), nullptr);
        m_owns = owner != nullptr && owner->owner == m_window;
        std::free(owner);
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeOwner()
    {
        m_stop = true;
        m_thread.join();
        if (m_x != nullptr)
            xcb_disconnect(m_x);
    }
    bool owns() const { return m_owns; }

private:
    xcb_atom_t atom(const std::string& name)
    {
        auto* reply = xcb_intern_atom_reply(
            m_x, xcb_intern_atom(m_x, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t result = reply->atom;
        std::free(reply);
        return result;
    }

    void serve()
    {
        std::map<xcb_atom_t, QByteArray> byAtom;
        for (const auto& [name, data] : m_formats)
            byAtom[atom(name)] = data;
        while (!m_stop) {
            pollfd fd{xcb_get_file_descriptor(m_x), POLLIN, 0};
            ::poll(&fd, 1, 20);
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_x)) {
                if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST && !answer(
                        *reinterpret_cast<xcb_selection_request_event_t*>(event), byAtom)) {
                    std::free(event);
                    xcb_disconnect(m_x);
                    m_x = nullptr;
                    return;
                }
                std::free(event);
            }
        }
    }

    // False once the program is to die.
    bool answer(const xcb_selection_request_event_t& request, const std::map<xcb_atom_t, QByteArray>& byAtom)
    {
        if (m_behaviour == Behaviour::silent)
            return true;
        if (m_steps.asked != nullptr)
            *m_steps.asked = true;
        while (m_steps.answerAfter != nullptr && !*m_steps.answerAfter && !m_stop)
            std::this_thread::sleep_for(5ms);
        xcb_atom_t property = request.property;
        if (m_behaviour == Behaviour::refuses) {
            property = XCB_NONE;
        } else if (request.target == m_targets) {
            std::vector<xcb_atom_t> list{m_targets};
            for (const auto& [format, data] : byAtom)
                list.push_back(format);
            xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(list.size()), list.data());
        } else if (m_behaviour == Behaviour::diesAfterTargets) {
            return false;
        } else if (const auto found = byAtom.find(request.target); found != byAtom.end()) {
            xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                                static_cast<std::uint32_t>(found->second.size()), found->second.constData());
        } else {
            property = XCB_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(m_x, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        // A round trip: the server has passed the answer on before anyone hears it was sent.
        std::free(xcb_get_input_focus_reply(m_x, xcb_get_input_focus(m_x), nullptr));
        if (m_steps.answered != nullptr)
            *m_steps.answered = true;
        return true;
    }

    Behaviour m_behaviour;
    std::map<std::string, QByteArray> m_formats;
    OwnerSteps m_steps;
    xcb_connection_t* m_x = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = 0;
    xcb_atom_t m_targets = 0;
    bool m_owns = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

class X11ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (xvfb.display().empty())
            GTEST_SKIP() << "no Xvfb to run an X server";
        // Long enough that the steps before the verdict never outlast it, even
        // on a busy machine.
        auto reader = X11ClipboardReader::open(QByteArray::fromStdString(xvfb.display()), 2s);
        ASSERT_NE(reader, nullptr);
        workspace.pasteboard()->setForeignReader(std::move(reader));
    }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    // The clipboard changes hands: the pasteboard hears of it as it would
    // from the display (the in-process clipboard only carries the signal).
    void clipboardChanges() { QGuiApplication::clipboard()->setText(QStringLiteral("change")); }

    ScopedXvfb xvfb;
    WorkspaceModel workspace{false};
};

TEST_F(X11ClipboardTest, AnotherProgramsFilesAreReadOffTheUiThread)
{
    FakeOwner owner(xvfb.display(), FakeOwner::Behaviour::answers,
                    {{"x-special/gnome-copied-files", "cut\nfile:///x/caf%E9\nfile:///x/b"},
                     {"text/plain", "/x/caf\xe9"}});
    ASSERT_TRUE(owner.owns());
    workspace.writeClipboard({"/mine"}, ClipboardOperation::copy);
    clipboardChanges();
    ASSERT_TRUE(waitUntil([&] { return !workspace.pasteboard()->contentsPending(); }));
    const auto source = workspace.resolvePasteSource(true);
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->operation, ClipboardOperation::move);
    EXPECT_EQ(source->urls, (std::vector<Path>{"/x/caf\xe9", "/x/b"}));
    EXPECT_FALSE(workspace.clipboardDidNotRespond());
}

// A stopped owner, or one that dies half-way through its answer, must not
// hold up the UI thread: asking returns with nothing known yet, a paste waits
// for the reader's verdict, and our own cut survives until a paste falls back.
TEST_F(X11ClipboardTest, AnOwnerThatNeverAnswersHoldsUpNothing)
{
    for (const auto behaviour : {FakeOwner::Behaviour::silent, FakeOwner::Behaviour::diesAfterTargets}) {
        SCOPED_TRACE(behaviour == FakeOwner::Behaviour::silent ? "silent" : "dies mid-answer");
        // Writing our own cut starts a read of the owner too. The owner
        // answers nothing until the next read has replaced that one, which
        // could otherwise make it die before the next one asks: that one
        // would find no owner at all.
        std::atomic<bool> replaced = false;
        FakeOwner owner(xvfb.display(), behaviour, {{"text/uri-list", "file:///x/y\r\n"}},
                        {.answerAfter = &replaced});
        ASSERT_TRUE(owner.owns());
        workspace.writeClipboard({"/mine"}, ClipboardOperation::move);
        clipboardChanges();
        replaced = true;

        EXPECT_TRUE(workspace.pasteboard()->contents().pending) << "the UI thread waited for the owner";
        EXPECT_FALSE(workspace.resolvePasteSource(false).has_value());
        EXPECT_FALSE(workspace.resolvePasteSource(true).has_value());
        EXPECT_TRUE(workspace.isCut("/mine")) << "dropped before anything was known";

        PaneActions actions(&workspace, workspace.activePane(), nullptr);
        actions.paste("/tmp");
        EXPECT_FALSE(actions.errorMessage().has_value());
        // The owner is given up after the reader's timeout; a loaded machine may take longer.
        ASSERT_TRUE(waitUntil([&] { return actions.errorMessage().has_value(); }, std::chrono::seconds(15)));
        EXPECT_EQ(*actions.errorMessage(), messageLocalization().text(L10nKey::errorClipboardNoResponse));
        EXPECT_TRUE(workspace.clipboardDidNotRespond());
        EXPECT_TRUE(actions.transfers().empty());
        EXPECT_FALSE(workspace.clipboard().has_value()) << "the paste itself falls back";
    }
}

// The clipboard changes hands while the reader still waits for the old
// owner. That owner's late answer to the abandoned request is not the answer
// to the new one, even though it has the same requestor and target: taken as
// such, the clipboard reads as empty and a paste does nothing.
TEST_F(X11ClipboardTest, ALateAnswerToAnAbandonedRequestIsNotTakenForTheNextOne)
{
    std::atomic<bool> oldOwnerAsked = false, newOwnerAsked = false, oldOwnerAnswered = false;
    // The old owner answers only once the reader has asked the new one; by
    // then it has lost the clipboard and refuses.
    FakeOwner oldOwner(xvfb.display(), FakeOwner::Behaviour::refuses, {},
                       {.asked = &oldOwnerAsked, .answerAfter = &newOwnerAsked, .answered = &oldOwnerAnswered});
    ASSERT_TRUE(oldOwner.owns());
    clipboardChanges();
    ASSERT_TRUE(waitUntil([&] { return oldOwnerAsked.load(); }));

    // The new owner's answer comes after the old owner's.
    FakeOwner newOwner(xvfb.display(), FakeOwner::Behaviour::answers,
                       {{"x-special/gnome-copied-files", "cut\nfile:///x/a\nfile:///x/b"}},
                       {.asked = &newOwnerAsked, .answerAfter = &oldOwnerAnswered});
    ASSERT_TRUE(newOwner.owns());
    clipboardChanges();

    ASSERT_TRUE(waitUntil([&] { return !workspace.pasteboard()->contentsPending(); }, std::chrono::seconds(15)));
    EXPECT_TRUE(oldOwnerAnswered);
    const auto source = workspace.resolvePasteSource(true);
    ASSERT_TRUE(source.has_value()) << "the old owner's refusal was taken for the new owner's answer";
    EXPECT_EQ(source->operation, ClipboardOperation::move);
    EXPECT_EQ(source->urls, (std::vector<Path>{"/x/a", "/x/b"}));
    EXPECT_FALSE(workspace.clipboardDidNotRespond());
}

}  // namespace corvane
