/*
 * Reads the first argument to tell a request about the program from an ordinary door start, and
 * answers the help and version requests. DoorMain calls ReadProgramRequest first and passes on to
 * AnswerProgramRequest only what it does not run itself.
 */
#include "door/program_options.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

// Only the first argument is looked at, and it must match exactly: "--HELP", or "--help" after a
// CONFIG, still gives RunDoor. The remaining words are left for whoever handles the request.
ProgramRequest ReadProgramRequest(int argc, char** argv) {
    // Keeps argv[1] from being read when there is no argument, and lets DoorMain count on at least
    // two arguments for the other requests.
    if (argc < 2) return ProgramRequest::RunDoor;
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h") return ProgramRequest::Help;
    if (first == "--version") return ProgramRequest::Version;
    if (first == "--watch") return ProgramRequest::Watch;
    if (first == "--import") return ProgramRequest::Import;
    if (first == "--check") return ProgramRequest::Check;
    if (first == "--check-share") return ProgramRequest::CheckShare;
    return ProgramRequest::RunDoor;
}

// One long literal joined from its lines, so each needs its own \n or it runs into the next. The
// options named here are not tied to ReadProgramRequest; a new one has to be added in both places,
// and in the enum.
std::string UsageText() {
    return "Usage: tarvell CONFIG [OPTION]...   run the door for the caller of a board\n"
           "       tarvell CONFIG LOCAL         local mode: the sysop logs in at the keyboard\n"
           "       tarvell --watch [N]          list the running nodes, or watch node N\n"
           "       tarvell --import FILE [DIR]  add the boards of a tarvell.json or syncterm.lst\n"
           "                                    to the list in DIR (default: here)\n"
           "       tarvell --check [DIR] [--private] [LOG=path|-|OFF]\n"
           "                                    check that the boards of the list in DIR\n"
           "                                    still answer at their internet addresses\n"
           "       tarvell --check-share [DIR]  may nodes on several hosts share a list in DIR?\n"
           "       tarvell --help | --version\n"
           "\n"
           "CONFIG has four lines: the drop file (or the directory holding it), the board's\n"
           "name, the sysop's first name and last name. Options, in any letter case:\n"
           "  DROP=path          the drop file or its directory, in place of line 1 of CONFIG\n"
           "  NODE=n             the node number (for DORINFOn.DEF and drop files without one)\n"
           "  NODE=AUTO          the lowest node number no running node holds\n"
           "  LINE=STDIO         the caller is on standard input and output\n"
           "  LINE=FD:n          the caller is on inherited descriptor n (a socket or a tty)\n"
           "  LINE=/dev/ttyUSB0  the caller is on that serial device\n"
           "  DOOR32 DOORSYS PCB121 PCB122 RBBS WILDCAT   the drop file's layout\n"
           "  LOG=path|-|OFF     the call log (default tarvell.log here; - is standard error)\n"
           "  TELNET NOTELNET    telnet on the caller's line or not (default: on a socket)\n"
           "  UTF8 CP437         the caller's character set (default: asked on telnet)\n"
           "  WATCH              node N may be watched also with a sysop terminal\n"
           "  LOCKED:rate IRQ=n ADDR=&Hxxx PS2 NETWORK\n"
           "  -D file -N n -L    the same as DROP=file NODE=n LOCAL\n"
           "Any other word is named on standard error and in the call log, and ignored.\n"
           "\n"
           "A node without a sysop terminal may always be watched. A watching terminal\n"
           "shows the node's screen and types the sysop's keys (F10 chat, F8 send back,\n"
           "F5 shell, F3 F4 F7 Alt-X Alt-N); Ctrl-T takes the keyboard from another\n"
           "watching terminal, Ctrl-] detaches and leaves the call running.\n"
           "\n"
           "Exit status: 0 when a call ended (the caller quit or hung up, the time or the\n"
           "keyboard limit ran out, the sysop ended it), 1 when the door could not start.\n"
           "--check ends with 0 when it ran, whatever the boards answered, 1 when it could\n"
           "not run. --private lets it dial addresses of local networks as well.\n"
           "See tarvell(1).\n";
}

// Anything but Version prints the usage text, so the requests with commands of their own must be
// handled before this call. Standard output may be buffered, and a failed write can then show up
// only at the flush, which is why the flush decides between exit status 0 and 1.
void AnswerProgramRequest(ProgramRequest request) {
    // The usage text goes out through fputs, which reads no format and adds no line end, so a
    // percent sign in it would print as it stands and the text has to bring its own last line end.
    if (request == ProgramRequest::Version) std::printf("tarvell %s\n", TarvellVersion);
    else std::fputs(UsageText().c_str(), stdout);
    // A full disk or a closed pipe is told by the exit status.
    std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}
