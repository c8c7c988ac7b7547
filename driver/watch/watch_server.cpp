#include "driver/watch/watch_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "driver/console/paint_pacing.h"
#include "driver/console/screen_image.h"
#include "driver/console/video_memory.h"
#include "driver/system/program_end.h"
#include "driver/system/steady_time.h"
#include "driver/system/wakeup.h"
#include "driver/system/whole_rounding.h"
#include "driver/watch/node_socket.h"
#include "driver/watch/watch_protocol.h"
#include "driver/watch/watcher.h"

namespace {

constexpr int MaxWatchers = WatchPollRoom - 1;
constexpr size_t ReadChunk = 1024;
// A door streaming output without waiting for a key looks for new watchers this often.
constexpr double AcceptInterval = 0.25;
// How long new connections are left waiting when none could be taken.
constexpr double AcceptPause = 1;
// How long the end of the program waits for the watchers to take the last frame.
constexpr double EndPatience = 0.5;
// How long a new connection has to greet the node.
constexpr double GreetingPatience = 5;
// A watcher told that another holds the keyboard is told again at most this often.
constexpr double RefusalNoticeInterval = 2;

constexpr char KeyboardYours[] = "Your keys are the sysop's keys";
constexpr char KeyboardElsewhere[] = "Another terminal holds the keyboard: Ctrl-T takes it";
constexpr char KeyboardTaken[] = "Another terminal took the keyboard: Ctrl-T takes it back";

struct NodeState {
    int number = 0;
    std::string caller;
    double started = 0;
    std::string activity;
    std::string endReason;
};

int listenFd = -1;
// The socket's directory and name, kept in plain values for the restorer,
// which may run in a signal handler.
int socketDirectory = -1;
char socketName[16] = {};
// A place for each connection, made when one is taken: a Watcher holds a copy
// of the screen, so the places are pointers, and looking at them all touches
// one page while nobody watches.
std::unique_ptr<Watcher> watchers[MaxWatchers];
int attachedCount = 0;
int holder = -1;
uint64_t nextOrder = 1;
double lastPaint = -1e9;
double lastAccept = -1e9;
double acceptResumes = 0;  // new connections are not taken before this
bool waiting = false;  // in the wait for a key, with nothing drawn since it began
bool keyFromHolder = false;  // the last sysop's key was the holder's
NodeState node;

void UnlinkSocket() { RemoveNodeSocket(socketDirectory, socketName); }

void PassKeyboard() {
    int next = -1;
    for (int i = 0; i < MaxWatchers; ++i) {
        const std::unique_ptr<Watcher>& watcher = watchers[i];
        if (watcher && watcher->attached && !watcher->ending && (next < 0 || watcher->order < watchers[next]->order))
            next = i;
    }
    holder = next;
    if (holder >= 0) QueueText(*watchers[holder], WatchKind::Notice, KeyboardYours);
}

void Close(int index) {
    close(watchers[index]->fd);
    if (watchers[index]->attached) --attachedCount;
    watchers[index].reset();
    if (holder == index) PassKeyboard();
}

// Closes the connections that are done or gone.
void Sweep() {
    for (int i = 0; i < MaxWatchers; ++i) {
        const std::unique_ptr<Watcher>& watcher = watchers[i];
        if (watcher && (watcher->broken || (watcher->ending && !watcher->Pending()))) Close(i);
    }
    // A holder being ended keeps the keyboard from nobody.
    if (holder >= 0 && watchers[holder]->ending) {
        watchers[holder]->decoder.Reset();
        PassKeyboard();
    }
}

bool PeerAllowed(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
    return peer.uid == geteuid() || peer.uid == 0;
}

// Tells a connection that is not taken why, without waiting for it.
void Refuse(int fd, std::string_view reason) {
    std::string frame, payload;
    AppendWatchText(payload, reason);
    AppendWatchFrame(frame, WatchKind::End, payload);
    [[maybe_unused]] const ssize_t written = send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    close(fd);
}

void AcceptWatchers() {
    if (SteadySeconds() < acceptResumes) return;
    for (;;) {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // With no descriptor to take it with, the connection stays
            // waiting: the wait leaves it alone for a while, or it would
            // find it ready on every turn.
            if (errno != EAGAIN && errno != EWOULDBLOCK) acceptResumes = SteadySeconds() + AcceptPause;
            return;
        }
        if (!PeerAllowed(fd)) {
            Refuse(fd, "Refused: only the door's own user or root may watch this node");
            continue;
        }
        std::unique_ptr<Watcher>* free = std::find(std::begin(watchers), std::end(watchers), nullptr);
        if (free == std::end(watchers)) {
            Refuse(fd, "Refused: this node has as many watchers as it takes");
            continue;
        }
        *free = std::make_unique<Watcher>();
        (*free)->fd = fd;
        (*free)->connected = SteadySeconds();
    }
}

// A connection that has not greeted the node in time holds a place for
// nothing: it is ended (the wait looks at least once a second).
void EndSilentConnections() {
    const double now = SteadySeconds();
    for (std::unique_ptr<Watcher>& watcher : watchers)
        if (watcher && !watcher->greeted && !watcher->ending && now - watcher->connected > GreetingPatience)
            EndWatcher(*watcher, "No greeting: the connection ends");
}

WatchInfo NodeInfo() {
    WatchInfo info;
    info.node = node.number;
    info.minutesOn = static_cast<int>(std::min(65535.0, (SteadySeconds() - node.started) / 60));
    info.watchers = attachedCount;
    info.caller = node.caller;
    info.activity = !node.activity.empty() ? node.activity : waiting ? "waiting for a key" : "busy";
    return info;
}

void Attach(int index, const WatchHello& hello) {
    Watcher& watcher = *watchers[index];
    watcher.attached = true;
    watcher.order = nextOrder++;
    ++attachedCount;
    watcher.painter.SetTerminalSize(hello.rows, hello.columns);
    watcher.painter.SetGlyphs(hello.utf8 ? ScreenPainter::Glyphs::Utf8 : ScreenPainter::Glyphs::Cp437);
    watcher.decoder.SetUtf8(hello.utf8);
    watcher.painter.Invalidate();
    Paint(watcher, ShownScreenImage());
    if (holder < 0) holder = index;
    QueueText(watcher, WatchKind::Notice, holder == index ? KeyboardYours : KeyboardElsewhere);
}

void TakeKeyboard(int index) {
    if (holder == index) return;
    if (holder >= 0) {
        watchers[holder]->decoder.Reset();
        QueueText(*watchers[holder], WatchKind::Notice, KeyboardTaken);
    }
    holder = index;
    QueueText(*watchers[index], WatchKind::Notice, KeyboardYours);
}

void TakeKeys(int index, std::string_view keys) {
    Watcher& watcher = *watchers[index];
    if (watcher.inShell) return;  // typed before the shell took the terminal
    if (index == holder) {
        watcher.decoder.Feed(keys, SteadySeconds());
        return;
    }
    const double now = SteadySeconds();
    if (now - watcher.lastRefusalNotice < RefusalNoticeInterval) return;
    watcher.lastRefusalNotice = now;
    QueueText(watcher, WatchKind::Notice, KeyboardElsewhere);
}

// Acts on one message; false when it has no place on this connection.
bool Handle(int index, const WatchMessage& message) {
    Watcher& watcher = *watchers[index];
    if (!watcher.greeted) {
        WatchHello hello;
        if (message.kind != WatchKind::Hello || !ReadWatchHello(message.payload, hello)) return false;
        watcher.greeted = true;
        if (hello.purpose == WatchPurposeList) {
            Queue(watcher, WatchKind::Info, WatchInfoPayload(NodeInfo()));
            watcher.ending = true;
        } else {
            Attach(index, hello);
        }
        return true;
    }
    if (!watcher.attached) return false;
    switch (message.kind) {
        case WatchKind::Keys:
            TakeKeys(index, message.payload);
            return true;
        case WatchKind::Size: {
            WatchSize size;
            if (!ReadWatchSize(message.payload, size)) return false;
            watcher.painter.SetTerminalSize(size.rows, size.columns);
            Paint(watcher, ShownScreenImage());
            return true;
        }
        case WatchKind::TakeKeyboard:
            TakeKeyboard(index);
            return true;
        case WatchKind::Repaint:
            watcher.painter.Invalidate();
            Paint(watcher, ShownScreenImage());
            return true;
        case WatchKind::ShellDone:
            if (!watcher.inShell) return false;
            watcher.inShell = false;
            watcher.painter.Invalidate();  // the shell has had the terminal
            return true;
        default:
            return false;
    }
}

// Takes what the watcher sent. The keyboard holder's bytes wait in its
// socket while keys it sent before are not yet taken by the door.
void ReadFrom(int index) {
    Watcher& watcher = *watchers[index];
    char buffer[ReadChunk];
    while (!watcher.ending && !(index == holder && watcher.decoder.HasKey(SteadySeconds()))) {
        const ssize_t got = recv(watcher.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (got <= 0) {
            watcher.broken = true;
            return;
        }
        watcher.reader.Feed(std::string_view(buffer, static_cast<size_t>(got)));
        WatchMessage message;
        WatchFrameReader::Result result;
        while ((result = watcher.reader.Next(message)) == WatchFrameReader::Result::Message) {
            if (!Handle(index, message)) {
                EndWatcher(watcher, "Malformed message: the connection ends");
                return;
            }
        }
        if (result == WatchFrameReader::Result::Malformed) {
            EndWatcher(watcher, "Malformed message: the connection ends");
            return;
        }
        if (static_cast<size_t>(got) < sizeof buffer) return;
    }
}

// Everything the sockets have for the node now, without waiting.
void Service() {
    AcceptWatchers();
    for (int i = 0; i < MaxWatchers; ++i) {
        if (!watchers[i]) continue;
        ReadFrom(i);
        Flush(*watchers[i]);
    }
    Sweep();
}

void PaintAll() {
    lastPaint = CoarseSteadySeconds();
    if (attachedCount == 0) return;
    const ScreenImage image = ShownScreenImage();
    for (std::unique_ptr<Watcher>& watcher : watchers) {
        if (!watcher) continue;
        Flush(*watcher);
        Paint(*watcher, image);
    }
    Sweep();
}

// At the end: the last frame and the reason to every watcher, each given
// until the shared deadline to take them.
void SayGoodbye(std::string_view reason) {
    const double deadline = SteadySeconds() + EndPatience;
    const ScreenImage image = ShownScreenImage();
    bool told[MaxWatchers] = {};
    for (;;) {
        pollfd fds[MaxWatchers];
        int count = 0;
        for (int i = 0; i < MaxWatchers; ++i) {
            if (!watchers[i] || watchers[i]->broken) continue;
            Watcher& watcher = *watchers[i];
            Flush(watcher);
            if (!told[i] && !watcher.Pending() && !watcher.broken) {
                Paint(watcher, image);
                QueueText(watcher, WatchKind::End, reason);
                told[i] = true;
            }
            if (watcher.Pending() && !watcher.broken) fds[count++] = pollfd{watcher.fd, POLLOUT, 0};
        }
        const double left = deadline - SteadySeconds();
        if (count == 0 || left <= 0) return;
        if (poll(fds, static_cast<nfds_t>(count), WaitMilliseconds(left)) < 0 && errno != EINTR) return;
    }
}

}  // namespace

std::string WatchListen(int number, std::string_view caller) {
    if (listenFd >= 0) return "";
    const NodeSocket opened = OpenNodeSocket(number, MaxWatchers);
    if (opened.fd < 0) return opened.problem;
    listenFd = opened.fd;
    socketDirectory = opened.directoryFd;
    opened.name.copy(socketName, sizeof socketName - 1);
    node.number = number;
    node.caller = std::string(caller);
    node.started = SteadySeconds();
    AtProgramEnd(UnlinkSocket);
    std::atexit(WatchEnd);
    return "";
}

bool WatchListening() { return listenFd >= 0; }

void WatchNoteActivity(std::string_view activity) { node.activity = std::string(activity); }

void WatchNoteEnd(std::string_view reason) { node.endReason = std::string(reason); }

void WatchScreenChanged() {
    if (listenFd < 0) return;
    waiting = false;
    const double now = CoarseSteadySeconds();
    if (attachedCount == 0) {
        if (now - lastAccept < AcceptInterval) return;
        lastAccept = now;
        Service();
        return;
    }
    if (!PaintFrameDue(now - lastPaint, LocalHardwareCursor().visible)) return;
    Service();
    PaintAll();
}

void WatchPaintNow() {
    // What the watchers sent is taken when the wait's poll finds it.
    if (listenFd >= 0) PaintAll();
}

void WatchBell() {
    for (std::unique_ptr<Watcher>& watcher : watchers)
        if (watcher && watcher->attached && !watcher->ending && !watcher->Pending())
            Queue(*watcher, WatchKind::Frame, "\a");
}

std::string WatchReadKey() {
    if (holder < 0) return "";
    std::string key = watchers[holder]->decoder.NextKey(SteadySeconds());
    if (!key.empty()) keyFromHolder = true;
    return key;
}

void WatchKeyTakenLocally() { keyFromHolder = false; }

bool WatchShellWanted() { return keyFromHolder && holder >= 0; }

void WatchRunShell(const std::string& directory, bool (*callEnding)()) {
    if (holder < 0) return;
    const int index = holder;
    Watcher& watcher = *watchers[index];
    watcher.inShell = true;
    QueueText(watcher, WatchKind::Shell, directory);
    // The call waits for the sysop, as it does for a shell at the door's own
    // terminal, unless it must end.
    while (watcher.inShell && !watcher.broken && !watcher.ending) {
        pollfd fds[2] = {{watcher.fd, static_cast<short>(POLLIN | (watcher.Pending() ? POLLOUT : 0)), 0},
                         {WakeupFd(), POLLIN, 0}};
        if (poll(fds, fds[1].fd >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            DrainWakeup();
            if (callEnding()) break;
        }
        Flush(watcher);
        ReadFrom(index);
    }
    watcher.inShell = false;
    Sweep();
}

bool WatchKeyWaiting() { return holder >= 0 && watchers[holder]->decoder.HasKey(SteadySeconds()); }

double WatchSecondsUntilDecision() {
    return holder >= 0 ? watchers[holder]->decoder.SecondsUntilDecision(SteadySeconds()) : -1;
}

int WatchAddPollDescriptors(pollfd* fds) {
    if (listenFd < 0) return 0;
    waiting = true;
    int count = 0;
    if (SteadySeconds() >= acceptResumes) fds[count++] = pollfd{listenFd, POLLIN, 0};
    for (const std::unique_ptr<Watcher>& watcher : watchers) {
        if (!watcher) continue;
        const short events = static_cast<short>(POLLIN | (watcher->Pending() ? POLLOUT : 0));
        fds[count++] = pollfd{watcher->fd, events, 0};
    }
    return count;
}

void WatchPolled(const pollfd* fds, int count) {
    if (count == 0) return;
    EndSilentConnections();
    if (std::any_of(fds, fds + count, [](const pollfd& fd) { return fd.revents != 0; })) {
        Service();
        // A watcher that took the last of what it was sent sees the screen as it is now.
        PaintAll();
    }
    Sweep();
}

void WatchEnd() {
    if (listenFd < 0) return;
    close(listenFd);
    listenFd = -1;
    UnlinkSocket();
    socketName[0] = '\0';
    close(socketDirectory);
    socketDirectory = -1;
    SayGoodbye(node.endReason.empty() ? "The door has ended" : node.endReason);
    for (int i = 0; i < MaxWatchers; ++i)
        if (watchers[i]) {
            close(watchers[i]->fd);
            watchers[i].reset();
        }
    attachedCount = 0;
    holder = -1;
}
