#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the door's command line asks for. Options are matched without regard
// to letter case; names (the configuration file, the "LINE=" value) keep the
// case typed, since Linux file names tell cases apart.
struct StartupOptions {
    std::string lineSpec;        // value of "LINE=", empty when absent
    std::string dropPath;        // value of "DROP=": the drop file or its directory, empty when absent
    std::string logSetting;      // value of "LOG=": a path, "-" or "OFF"; empty when absent
    int32_t nodeNumber = 0;      // value of "NODE=", 0 when absent or AUTO
    bool autoNode = false;       // NODE=AUTO: the lowest node number no running node holds
    std::string firstWord;       // as typed, with the blank that ended it when more followed
    std::string irqText;         // "IRQ=5", upper-cased, empty when absent
    std::string addrText;        // "ADDR=&H2E8", upper-cased, empty when absent
    bool ps2 = false;
    int32_t lockedBaud = 0;
    std::string dropKindOption;  // the last of LOCAL .. WILDCAT in handling order, or empty
    bool network = false;
    bool telnet = false;         // TELNET: telnet on the caller's line whatever it is
    bool noTelnet = false;       // NOTELNET: none, even on a socket
    bool utf8 = false;           // UTF8: the caller's terminal takes UTF-8
    bool cp437 = false;          // CP437: it takes code page 437, undetected
    bool watch = false;          // WATCH: watching terminals also with a sysop terminal
    std::vector<std::string> ignoredWords;  // what was left of the line, word by word, as typed
};

// The program's arguments joined by single blanks.
std::string JoinArguments(int argc, char** argv);

// Reads the options in the order the door handles them: "LINE=", "DROP=",
// "LOG=" and "NODE=" first (their values may hold any text, option names
// included), then the words opening with a dash ("-D file", "-N n", "-L" as
// DROP=, NODE= and LOCAL where those were not given; any other is unknown),
// then the first word, then IRQ=, ADDR=&H, PS2, LOCKED:, the
// drop-file kinds and NETWORK, each cut out of the rest before the next is
// looked for; then the caller's line options NOTELNET, TELNET, UTF8,
// CP437 and WATCH. What is left is unknown: boards pass words of their own.
StartupOptions ParseCommandLine(const std::string& commandLine);

// The drop-file layout that the ending of the drop file's name chooses.
std::string DropKindFromPath(const std::string& dropFilePath);
