// A small program for the tests: draws through the console, as the door does,
// and shows the keys it reads.
//   console_demo                     windows, colours and a key echo; 'q' ends,
//                                    's' leaves for a "shell" that reads one line
//   console_demo random SEED FILE    a random mix of writes, then the cell array into FILE
//   console_demo fatal               a start-up message that stays after the end
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "driver/console/console.h"
#include "driver/local_terminal/local_terminal.h"

namespace {

void DefineWindows() {
    LocalTerminalStart();
    WindowDefine(1, 0, 1, 1, 23, 80);
    WindowDefine(2, 0, 24, 1, 25, 80);
    WindowAnsiMode(1);
    WindowAnsiMode(2);
}

// As the door's status line: the cursor goes back to the main window.
void DrawStatusLine(const std::string& text) {
    int row = 1, column = 1;
    WindowGetCursor(1, row, column);
    WindowSetAttribute(2, ColorAttribute(0, 7));
    WindowLocate(2, 24, 1);
    WindowWrite(2, "\x1b[K" + text);
    WindowLocate(2, 25, 1);
    WindowWrite(2, "\x1b[K\x1b[34;47m Console demo\x1b[30;47m   press q to quit");
    WindowLocate(1, row, column);
}

std::string DescribeKey(const std::string& key) {
    if (key.size() == 2 && key[0] == '\0') return "KEY 0 " + std::to_string(static_cast<unsigned char>(key[1]));
    return "KEY " + std::to_string(static_cast<unsigned char>(key[0]));
}

// The terminal as a shell gets it: normal screen, cooked input.
void PretendShell() {
    LocalTerminalSuspend();
    const char prompt[] = "shell prompt$ ";
    if (write(STDOUT_FILENO, prompt, sizeof prompt - 1) < 0) std::exit(1);
    char line[256];
    if (read(STDIN_FILENO, line, sizeof line) < 0) std::exit(1);
    LocalTerminalResume();
}

int KeyEcho() {
    DefineWindows();
    WindowClear(1);
    WindowWrite(1, "\x1b[1;33mConsole demo\x1b[0m ready\r\n");
    WindowWrite(1, "\x1b[5;31;44mblinking red on blue\x1b[0m \x1b[7mreversed\x1b[0m \x03\x04\xb0\xb1\xdb\r\n");
    int count = 0;
    for (;;) {
        DrawStatusLine(" keys read: " + std::to_string(count));
        WaitForActivity(5);
        const std::string key = LocalTerminalReadKey();
        if (key.empty()) continue;
        if (key == "q") return 0;
        if (key == "s") PretendShell();
        ++count;
        WindowWrite(1, DescribeKey(key) + "\r\n");
    }
}

// Text with every kind of byte the console draws or acts on.
std::string RandomText(std::mt19937& random) {
    static const char* const sequences[] = {
        "\x1b[0m", "\x1b[1m", "\x1b[2m", "\x1b[5m", "\x1b[7m", "\x1b[4m", "\x1b[K", "\x1b[s", "\x1b[u",
        "\x1b[2A", "\x1b[3B", "\x1b[5C", "\x1b[4D", "\x1b[1;31m", "\x1b[44;33m", "\x1b[0;32;45m",
        "\x1b[5;10H", "\x1b[30;1H", "\x1b[=7h", "\x1b[l", "\r\n", "\t", "\b", "\r"};
    std::string text;
    const int pieces = std::uniform_int_distribution<int>(1, 12)(random);
    for (int i = 0; i < pieces; ++i) {
        const int kind = std::uniform_int_distribution<int>(0, 9)(random);
        if (kind < 3) {
            text += sequences[std::uniform_int_distribution<size_t>(0, std::size(sequences) - 1)(random)];
        } else if (kind == 3) {
            text += "\x1b[" + std::to_string(30 + random() % 8) + ";" + std::to_string(40 + random() % 8) + "m";
        } else {
            const int length = std::uniform_int_distribution<int>(1, 30)(random);
            for (int j = 0; j < length; ++j) {
                int byte = std::uniform_int_distribution<int>(1, 255)(random);
                if (byte == 7 || byte == 12) byte = 'x';  // no bell, no clearing everything
                text += static_cast<char>(byte);
            }
        }
    }
    return text;
}

bool WriteCells(const char* path) {
    const std::string temporary = std::string(path) + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(VideoMemory(), 1, VideoMemorySize, file) == VideoMemorySize;
    return std::fclose(file) == 0 && written && std::rename(temporary.c_str(), path) == 0;
}

int RandomMix(unsigned seed, const char* path) {
    std::mt19937 random(seed);
    DefineWindows();
    for (int step = 0; step < 400; ++step) {
        const int what = std::uniform_int_distribution<int>(0, 99)(random);
        if (what < 70) {
            WindowWrite(1, RandomText(random));
        } else if (what < 80) {
            WindowWrite(2, RandomText(random));
        } else if (what < 85) {
            WindowSetAttribute(1 + random() % 2, random() % 256);
        } else if (what < 88) {
            WindowClear(1 + random() % 2);
        } else if (what < 93) {
            VideoMemory()[random() % VideoMemorySize] = static_cast<uint8_t>(random());
            VideoMemoryChanged();
        } else if (what < 96) {
            ShowLocalCursor(random() % 2 == 0);
        } else {
            LocalTerminalFlush();
            usleep(5000);
        }
    }
    LocalTerminalFlush();
    if (!WriteCells(path)) {
        std::perror(path);
        return 1;
    }
    for (int waited = 0; waited < 60; ++waited) {
        WaitForActivity(1);
        if (LocalTerminalReadKey() == "q") break;
    }
    return 0;
}

[[noreturn]] void FatalMessage() {
    DefineWindows();
    WindowSetAttribute(1, ColorAttribute(12, 0));
    WindowWrite(1, "Configuration file not found\r\n");
    WindowSetAttribute(1, ColorAttribute(7, 0));
    WindowWrite(1, "\r\nusage: console_demo fatal\r\n");
    LocalTerminalKeepScreenOnExit();
    std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "random") == 0) {
        return RandomMix(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)), argv[3]);
    }
    if (argc == 2 && std::strcmp(argv[1], "fatal") == 0) FatalMessage();
    return KeyEcho();
}
