#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A text drop file split into lines. CR LF, LF alone and CR alone each end a
// line; the write-back uses the end that the file's first line had.
struct DropFileLines {
    std::vector<std::string> lines;  // without their line ends
    std::string lineEnd = "\r\n";

    // Line n counted from 1; empty past the end of the file.
    const std::string& Line(std::size_t n) const;
};

DropFileLines SplitDropFileLines(std::string_view bytes);

// Real drop files are under 2 KiB; a larger one is no drop file.
constexpr std::size_t LargestDropFile = 64 * 1024;
// The whole drop file as bytes: "" when read, else what is wrong with it
// ("it is not a regular file", "it is larger than 64 KiB", the system's
// reason).
// It is opened without waiting (a FIFO never holds up the door), and only a
// regular file of at most LargestDropFile bytes is read.
std::string ReadDropFile(const std::string& path, std::string& bytes);

// Items end at the end of their line: a comma is part of a text item.
// A text item skips leading blanks; one that opens with a double quote runs to
// the closing quote (or to the end of the line when there is none), any other
// runs to the end of the line without its trailing blanks. Zero bytes are
// dropped.
std::string TextItem(std::string_view line);
// The decimal number the text begins with after leading blanks: optional
// sign, digits, optional fraction, optional exponent ("E" or "D", as the
// number form writes it); no digits give 0.
double NumberItem(std::string_view line);

// The value stored into a field of each type; whole-number fields round to
// the nearest (halves to even) and are held within their range.
int16_t ToInt16(double value);
int32_t ToInt32(double value);
float ToReal(double value);

// The lines again, each followed by the line end.
std::string JoinLines(const std::vector<std::string>& lines, const std::string& lineEnd);

// The value of the one character at a position counted from 1; 0 when the
// text is shorter or the character is no digit.
float CharacterValue(std::string_view text, std::size_t position);
