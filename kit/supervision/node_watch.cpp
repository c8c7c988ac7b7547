/*
 * Starts the watch listener under the rounded node number and passes on the caller's name. A
 * number outside 0 to 65535 is handed over as 0, and a failure is both logged and returned.
 */
#include "kit/supervision/node_watch.h"

#include "driver/local_terminal/local_terminal.h"
#include "driver/system/whole_rounding.h"
#include "driver/watch/watch_server.h"
#include "kit/session/call_log.h"
#include "kit/session/session_state.h"

std::string OfferNodeToWatchers(bool evenWithTerminal) {
    if (LocalTerminalPresent() && !evenWithTerminal) return "";
    const long node = RoundHalfAwayFromZero(Session.NodeNumber);
    const std::string problem = WatchListen(node >= 0 && node <= 65535 ? static_cast<int>(node) : 0, Session.UserName);
    if (!problem.empty()) LogEvent("no watching terminals: " + problem, LogPriority::Warning);
    return problem;
}
