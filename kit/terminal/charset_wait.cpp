/*
 * Works out the wait's end, preferring settledAt to heardAt to askedAt.
 */
#include "kit/terminal/charset_wait.h"

double CharsetWait::Until() const {
    if (settledAt >= 0) return settledAt + (probed ? TerminalSeconds : 0);
    return (heardAt >= 0 ? heardAt : askedAt) + FixedSeconds;
}
