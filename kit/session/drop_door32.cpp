// DOOR32.SYS: eleven lines, one value each, written by today's boards. It
// says how the caller is connected (local, a serial port, or a telnet socket
// the door inherits) and has no write-back: the board keeps its own records.
#include <fcntl.h>

#include <string>

#include "driver/caller/caller_stream.h"
#include "driver/serial/serial_driver.h"
#include "kit/session/drop_common.h"
#include "kit/session/drop_files.h"
#include "kit/session/drop_layouts.h"
#include "kit/session/session_state.h"

namespace {

constexpr std::size_t Door32Lines = 11;
// The COM ports the serial driver knows.
constexpr double HighestComPort = 16;

// Line 1: how the caller is connected.
enum class CommType { Local = 0, Serial = 1, Telnet = 2 };

// The line without the blanks around it.
std::string Value(const DropFileLines& file, std::size_t n) {
    const std::string& line = file.Line(n);
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

bool IsWholeNumber(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Boards that hand the door its terminal write -1 as the handle: no socket.
bool IsHandle(const std::string& text) { return text == "-1" || IsWholeNumber(text); }

double Number(const DropFileLines& file, std::size_t n) { return NumberItem(Value(file, n)); }

// The comm type line 1 gives; false when it gives none.
bool ReadCommType(const DropFileLines& file, CommType& type) {
    const double number = Number(file, 1);
    if (number != 0 && number != 1 && number != 2) return false;
    type = static_cast<CommType>(static_cast<int>(number));
    return true;
}

struct NumberLine {
    std::size_t line;
    const char* what;
    bool (*valid)(const std::string&) = IsWholeNumber;
};

// The lines that hold numbers, and what each is.
constexpr NumberLine NumberLines[] = {
    {1, "comm type"}, {2, "comm or socket handle", IsHandle}, {3, "rate"},           {5, "user record number"},
    {8, "security level"}, {9, "minutes left"},      {10, "emulation"}, {11, "node number"},
};

std::string Malformed(std::size_t line, const std::string& expected, const std::string& found) {
    return "line " + std::to_string(line) + ": " + expected + " expected, \"" + found + "\" found";
}

// The descriptor of a telnet caller must be one the board handed over.
bool DescriptorOpen(double handle) { return handle <= 65535 && fcntl(static_cast<int>(handle), F_GETFD) != -1; }

// Where the call's line comes from. A line named by "LINE=" wins over the
// file's handle (the line setup then makes the call remote on it).
void ChooseLine(const DropFileLines& file) {
    CommType type = CommType::Local;
    ReadCommType(file, type);  // Door32Problem found it valid
    const double handle = Number(file, 2);
    if (type == CommType::Local) {
        Session.BaudRate = 1;
        Session.CommPort = 0;
        return;
    }
    Session.CommPort = 1;
    if (CallerLineChosen() == CallerLineSource::CommandLine) return;
    if (type == CommType::Serial) {
        if (handle < 1 || handle > HighestComPort)
            EndWithDropFileProblem("line 2: COM port " + Value(file, 2) + " unknown: name the line with LINE=");
        Session.CommPort = static_cast<float>(handle);
        return;
    }
    if (!DescriptorOpen(handle)) EndWithDropFileProblem("line 2: socket handle " + Value(file, 2) + " is not open");
    // Telnet follows the descriptor as on any line: on for a socket, off for
    // a terminal, where the board speaks telnet to the caller itself.
    const std::string lineName = "FD:" + Value(file, 2);
    ComUseLine(lineName);
    ChooseCallerLine(CallerLineSource::DropFile, lineName);
}

}  // namespace

std::string Door32Problem(const DropFileLines& file) {
    for (const NumberLine& number : NumberLines)
        if (!number.valid(Value(file, number.line)))
            return Malformed(number.line, std::string("a number (") + number.what + ")", Value(file, number.line));
    CommType type = CommType::Local;
    if (!ReadCommType(file, type))
        return Malformed(1, "comm type 0 (local), 1 (serial) or 2 (telnet)", Value(file, 1));
    return "";
}

float ParseDoor32(const DropFileLines& file) {
    Session.BaudRate = ToInt32(Number(file, 3));
    // A rate of 0 or 1 says nothing on a socket, and 1 would mean a local call.
    if (Session.BaudRate <= 1) Session.BaudRate = DefaultRemoteRate;
    Session.UserRecordNumber = ToReal(Number(file, 5));
    Session.UserName = Value(file, 6);
    Session.UserAlias = Value(file, 7);
    Session.Security = ToInt32(Number(file, 8));
    Session.GraphicsMode = Number(file, 10) == 0 ? 0 : 1;
    Session.NodeNumber = ToReal(Number(file, 11));
    // The layout carries neither a page bell nor a caller alarm.
    Session.BellFlag = 0;
    Session.CallerAlarm = 0;
    SplitUserName();
    return ToReal(Number(file, 9));
}

void ReadDoor32(const std::string& irqText, const std::string& addrText) {
    ReaderOpening();
    const DropFileLines file = ReadDropFileLinesOrEnd(Door32Lines);
    const std::string problem = Door32Problem(file);
    if (!problem.empty()) EndWithDropFileProblem(problem);
    const float minutesLeft = ParseDoor32(file);
    ChooseLine(file);
    ReaderEnding(irqText, addrText, minutesLeft);
}
