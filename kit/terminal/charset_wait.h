#pragma once

// How long the door waits at the start for the caller's terminal to tell its
// character set, from the moments it has seen (seconds on a steady clock).
// The telnet requests and the cursor probe go out together. A caller that
// speaks telnet is judged by its own round trip: its terminal type is told
// in answer to a request sent no sooner than the probe, so once the type is
// told (or refused) the probe's answer, from a terminal that gives one, is
// due too, save the terminal's own moment to answer. A caller that speaks
// telnet but never settles its type, or none at all, has the fixed time from
// what it last showed; a silent one waits no longer than that in all.
struct CharsetWait {
    static constexpr double FixedSeconds = 0.5;
    static constexpr double TerminalSeconds = 0.03;

    double askedAt = 0;      // the requests and the probe went out
    bool probed = true;      // a probe went out (ANSI graphics)
    double heardAt = -1;     // the caller's first telnet; -1 while none came
    double settledAt = -1;   // its terminal type settled; -1 while not

    // The moment the door decides without the probe's answer.
    double Until() const;
};
