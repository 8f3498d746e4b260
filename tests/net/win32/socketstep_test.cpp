// The event loop's socket step, seen from an application that idles in the
// loop and never calls Poll: between two messages the step receives what
// arrived, sends and raises the pending events, and it takes no message from
// the queue — neither the socket's own notifications nor anyone else's.
//
// Each case queues a message for the loop iteration to take first, then lets
// something happen on the connection, then queues a message for a window of
// the test; one loop iteration must raise the event through the step alone
// and leave both later messages in the queue.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "runtime/core/win32/eventloop.h"
#include "runtime/net/win32/netinstall.h"
#include "runtime/net/win32/socket.h"

namespace {

using namespace vx;

// The notification message of the sockets' hidden windows.
constexpr UINT kSocketNotification = 1024;
// A thread message: what the loop iteration takes and dispatches.
constexpr UINT kFirstMessage = WM_APP + 1;
// A message for the test's own window, queued behind everything else.
constexpr UINT kUnrelatedMessage = WM_APP + 2;
constexpr DWORD kDeadlineMs = 10000;

std::string g_events;    // C Connected, E Error, D DataAvailable, S SendComplete
std::string g_received;  // what DataAvailable read
int g_unrelatedSeen = 0;

void OnConnected(ObjectHandle) { g_events += 'C'; }
void OnError(ObjectHandle) { g_events += 'E'; }
void OnSendComplete(ObjectHandle) { g_events += 'S'; }
void OnDataAvailable(ObjectHandle socket) {
    g_events += 'D';
    StringHandle data = SocketReadAll(socket);
    g_received.append(StringBytes(data), size_t(StringLength(data)));
    RuntimeUnlockString(data);
}

// A subclass of Socket that handles its four events, as an image class does.
ClassObject* TestSocketClass() {
    static ClassObject* const cls = [] {
        static EventHandlerRecord handlers[4];
        const struct {
            const char* name;
            void (*routine)(ObjectHandle);
        } table[] = {{"Connected", OnConnected},
                     {"Error", OnError},
                     {"DataAvailable", OnDataAvailable},
                     {"SendComplete", OnSendComplete}};
        for (size_t i = 0; i < 4; ++i) {
            handlers[i].name = NewStringFromCString(table[i].name);
            handlers[i].routine = reinterpret_cast<void*>(table[i].routine);
            handlers[i].next = i + 1 < 4 ? &handlers[i + 1] : nullptr;
        }
        ClassObject* c = NewClassObject();
        c->superclass = SocketClass();
        c->instanceSize = SocketClass()->instanceSize;
        c->handlers = handlers;
        return c;
    }();
    return cls;
}

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kUnrelatedMessage) ++g_unrelatedSeen;
    return DefWindowProcA(window, message, wParam, lParam);
}

void DispatchAll() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

bool Queued(HWND window, UINT message) {
    MSG m;
    return PeekMessageA(&m, window, message, message, PM_NOREMOVE) != 0;
}

// A Socket connected to a plain peer on the loopback interface, with every
// message of the connecting handed out.
class SocketStep : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InstallNet();
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = CountingProc;
        wc.lpszClassName = "SocketStepTestWindow";
        RegisterClassA(&wc);
    }

    void SetUp() override {
        g_events.clear();
        g_received.clear();
        g_unrelatedSeen = 0;
        window_ = CreateWindowExA(0, "SocketStepTestWindow", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);

        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener_, 1), 0);
        ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);

        socket_ = CreateInstance(TestSocketClass());
        StringHandle loopback = NewStringFromCString("127.0.0.1");
        socketDirectConnect(socket_, loopback, ntohs(address.sin_port));
        RuntimeUnlockString(loopback);
        peer_ = accept(listener_, nullptr, nullptr);
        ASSERT_NE(peer_, INVALID_SOCKET);
        const DWORD timeout = kDeadlineMs;
        setsockopt(peer_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);

        const DWORD start = GetTickCount();
        while (g_events.find('C') == std::string::npos && GetTickCount() - start < kDeadlineMs) {
            DispatchAll();
            Sleep(1);
        }
        ASSERT_EQ(g_events, "C");
        DispatchAll();
        g_events.clear();
    }

    void TearDown() override {
        RuntimeUnlockObject(socket_);
        closesocket(peer_);
        closesocket(listener_);
        DestroyWindow(window_);
        DispatchAll();
    }

    // Waits until the system has told the socket's window that data is
    // there, and puts that notification back at the end of the queue (after
    // the message the loop iteration takes). Other notifications are handled.
    bool AwaitReadNotification() {
        const DWORD start = GetTickCount();
        MSG m;
        while (GetTickCount() - start < kDeadlineMs) {
            if (!PeekMessageA(&m, nullptr, kSocketNotification, kSocketNotification, PM_REMOVE)) {
                Sleep(1);
                continue;
            }
            if (WSAGETSELECTEVENT(m.lParam) == FD_READ) return PostMessageA(m.hwnd, m.message, m.wParam, m.lParam) != 0;
            DispatchMessageA(&m);
        }
        return false;
    }

    HWND window_ = nullptr;
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET peer_ = INVALID_SOCKET;
    ObjectHandle socket_ = nullptr;
};

TEST_F(SocketStep, RaisesDataFromThePeerBetweenMessagesWithoutTakingMessages) {
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), kFirstMessage, 0, 0));
    ASSERT_EQ(send(peer_, "hello", 5, 0), 5);
    ASSERT_TRUE(AwaitReadNotification());
    ASSERT_TRUE(PostMessageA(window_, kUnrelatedMessage, 0, 0));
    ASSERT_TRUE(Queued(nullptr, kFirstMessage));

    RunEventLoopIteration();

    EXPECT_EQ(g_events, "D");
    EXPECT_EQ(g_received, "hello");
    EXPECT_FALSE(Queued(nullptr, kFirstMessage)) << "the iteration takes one message";
    EXPECT_TRUE(Queued(nullptr, kSocketNotification)) << "the step handled the socket's notification itself";
    EXPECT_TRUE(Queued(window_, kUnrelatedMessage)) << "the step took the test window's message";
    EXPECT_EQ(g_unrelatedSeen, 0);

    // The late notification finds the data taken: no second event.
    DispatchAll();
    EXPECT_EQ(g_unrelatedSeen, 1);
    EXPECT_EQ(g_events, "D");
    EXPECT_EQ(g_received, "hello");
}

TEST_F(SocketStep, RaisesSendCompleteOfAWriteTheSystemTookAtOnce) {
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), kFirstMessage, 0, 0));
    StringHandle ping = NewStringFromCString("ping");
    SocketWrite(socket_, ping);
    RuntimeUnlockString(ping);
    ASSERT_TRUE(PostMessageA(window_, kUnrelatedMessage, 0, 0));
    EXPECT_EQ(g_events, "") << "a write raises nothing by itself";

    RunEventLoopIteration();

    EXPECT_EQ(g_events, "S");
    EXPECT_TRUE(Queued(window_, kUnrelatedMessage)) << "the step took the test window's message";
    EXPECT_EQ(g_unrelatedSeen, 0);
    char got[8] = {};
    EXPECT_EQ(recv(peer_, got, sizeof got, 0), 4);
    EXPECT_STREQ(got, "ping");

    DispatchAll();
    EXPECT_EQ(g_unrelatedSeen, 1);
    EXPECT_EQ(g_events, "S") << "SendComplete is raised once";
}

}  // namespace
