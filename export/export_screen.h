#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Tarvdump's progress screen. On a terminal: a cleared screen, texts at
// fixed rows in PC colours (as SGR sequences), code page 437 shown as UTF-8.
// Elsewhere (a pipe, a log of a nightly event) plain lines: no escape
// sequences, and only the last of the per-record progress lines.
class ExportScreen {
public:
    // Errors go to err when out is not a terminal, so that they reach a log.
    ExportScreen(std::FILE* out, std::FILE* err, bool terminal);

    void ShowTitles();
    void ShowReading(int32_t record);  // before reading each record
    void ShowLeftOut(int32_t leftOut, int32_t kept);
    void ShowWriting(int32_t total, std::string_view progressText);  // before each entry's row
    void ShowDone();
    void ShowUsage();
    void ShowVersion();
    void ShowError(std::string_view message);
    // Flushes pending plain lines and, on a terminal, gives back its normal colours.
    void Finish();

private:
    void At(int row);
    void Color(int pcColor);
    void Line(std::string_view text);
    void FlushPending();

    std::FILE* out_;
    std::FILE* err_;
    bool terminal_;
    std::string pending_;  // plain mode: the latest progress line, not yet printed
};
