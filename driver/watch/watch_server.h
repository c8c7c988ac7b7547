#pragma once
#include <poll.h>

#include <string>
#include <string_view>

// The node's side of the sysop's watching terminals. A node listens on a
// Unix socket of its own in the user's private directory (watch_directory.h),
// held by a lock for as long as the node runs: a socket left by a node that
// died is replaced, a running node's is never taken. Only the door's own user
// and root may connect (the peer's credentials are checked on every
// connection). An attached watcher is shown the console's screen through a
// painter of its own, at the local terminal's pace; its keys, while it holds
// the keyboard, are the sysop's keys. Nothing here ever blocks the call: the
// sockets are non-blocking, a frame a watcher cannot take yet is skipped and
// the screen is brought up to date once it can. A malformed message ends that
// watcher's connection and nothing else. Idle, the node's only cost is one
// more descriptor in the wait for the next key.

// Starts listening as node `node` with `caller` on; "" on success, else why
// not (the call goes on without watchers).
std::string WatchListen(int node, std::string_view caller);
bool WatchListening();

// What the door is doing, for the list of nodes ("chatting with the
// caller"); "" for what the wait shows (waiting for a key, or busy). A node
// in the sysop's shell does not answer at all.
void WatchNoteActivity(std::string_view activity);
// Why the call ends, shown to the watchers when the program ends.
void WatchNoteEnd(std::string_view reason);

// For the console (local_terminal.cpp):
// A console operation changed the screen: a frame to the watchers when due.
void WatchScreenChanged();
// A frame to every watcher that can take one, now.
void WatchPaintNow();
void WatchBell();
// The keyboard holder's next key, as LocalTerminalReadKey gives keys.
std::string WatchReadKey();
// The last key came from the sysop's own keyboard, not a watching terminal.
void WatchKeyTakenLocally();

// Whether the last sysop's key came from a watching terminal: the sysop's
// shell then runs there.
bool WatchShellWanted();
// Runs the sysop's shell on the terminal holding the keyboard, in the door's
// directory, and waits until the sysop leaves it (or that terminal goes).
// callEnding is asked each time the door is woken meanwhile (wakeup.h); once
// it says the call must end, the wait is over and the shell runs on at the
// watching terminal, which is told why the call ended when the door ends.
void WatchRunShell(const std::string& directory, bool (*callEnding)());
// The wait: whether a key is already waiting, how long a pending escape may
// be waited on (negative: none), the descriptors to add to the poll (at most
// WatchPollRoom) and what the poll found on them.
constexpr int WatchPollRoom = 9;
bool WatchKeyWaiting();
double WatchSecondsUntilDecision();
int WatchAddPollDescriptors(pollfd* fds);
void WatchPolled(const pollfd* fds, int count);

// Ends every connection with the reason noted (a final frame first), and
// gives the socket up. Runs at program end by itself.
void WatchEnd();
