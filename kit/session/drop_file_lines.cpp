/*
 * Cuts the bytes of a drop file into lines, turns single lines into texts or numbers, and joins
 * lines into bytes again. Reading is lenient: a line that is absent, blank or not a number becomes
 * an empty text or 0 instead of an error. NumberItem gives a finite double, which ToInt16, ToInt32
 * and ToReal then hold within the range of the field it goes to.
 */
#include "kit/session/drop_file_lines.h"


#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "driver/system/whole_rounding.h"
#include "listfile/whole_file_io.h"

// Lines count from 1. A number outside the file gives a static empty string, so the returned
// reference stays valid in that case too.
const std::string& DropFileLines::Line(std::size_t n) const {
    static const std::string none;
    return n >= 1 && n <= lines.size() ? lines[n - 1] : none;
}

DropFileLines SplitDropFileLines(std::string_view bytes) {
    DropFileLines file;
    bool endSeen = false;
    std::string current;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            current += c;
            continue;
        }
        // A carriage return directly followed by a linefeed is one line end; either of them alone
        // is one as well. The first line end found becomes the file's lineEnd, even if later ones
        // differ.
        const bool crlf = c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        if (!endSeen) file.lineEnd = crlf ? "\r\n" : std::string(1, c);
        endSeen = true;
        if (crlf) ++i;
        file.lines.push_back(std::move(current));
        current.clear();
    }
    // A last line without a line end still counts, while a line end at the very end adds no empty
    // line: "A\r\n\r\nB" gives "A", "" and "B".
    if (!current.empty()) file.lines.push_back(std::move(current));
    return file;
}

// Returns an empty text on success, else the reason, worded to follow the file's name in a
// message.
std::string ReadDropFile(const std::string& path, std::string& bytes) {
    switch (ReadRegularFile(path, LargestDropFile, bytes)) {
    case WholeFileRead::Read: return "";
    case WholeFileRead::CannotOpen:
    case WholeFileRead::CannotRead: return std::strerror(errno);
    case WholeFileRead::NotRegular: return "it is not a regular file";
    case WholeFileRead::TooLarge: break;
    }
    return "it is larger than " + std::to_string(LargestDropFile / 1024) + " KiB";
}

namespace {

std::string WithoutZeroBytes(std::string_view text) {
    std::string result;
    for (const char c : text)
        if (c != '\0') result += c;
    return result;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Blanks around the text are dropped, those within quotes are kept: from " \"A \" x" comes "A "
// and the rest is ignored. A quote that is not closed runs to the end of the line.
std::string TextItem(std::string_view line) {
    const std::string text = WithoutZeroBytes(line);
    const auto start = text.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    if (text[start] == '"') {
        const auto close = text.find('"', start + 1);
        return text.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
    }
    const auto last = text.find_last_not_of(' ');
    return text.substr(start, last - start + 1);
}

// Reads the number at the start of the line and ignores what follows it: "12,5" gives 12 and
// "1.5D3" gives 1500.
double NumberItem(std::string_view line) {
    const std::string text = WithoutZeroBytes(line);
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return 0;
    std::string number;
    if (text[i] == '-' || text[i] == '+') number += text[i++];
    bool digits = false;
    for (; i < text.size() && IsDigit(text[i]); ++i, digits = true) number += text[i];
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        for (; i < text.size() && IsDigit(text[i]); ++i, digits = true) number += text[i];
    }
    // A sign or a point without a digit is no number.
    if (!digits) return 0;
    // The exponent forms the writers use for large and small magnitudes:
    // "E" (real) or "D" (double), an optional sign, digits.
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t at = i + 1;
        std::string exponent = "e";
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) exponent += text[at++];
        const std::size_t firstDigit = at;
        for (; at < text.size() && IsDigit(text[at]); ++at) exponent += text[at];
        // The exponent counts only if it has digits, so "5E" is 5. It is always passed on with an
        // "e", since strtod does not know the "D" form.
        if (at > firstDigit) number += exponent;
    }
    // strtod rounds correctly; a number too large for a double is held at its
    // largest, one too small becomes 0.
    const double value = std::strtod(number.c_str(), nullptr);
    if (std::isinf(value)) return value < 0 ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    return value;
}

namespace {

template <typename Whole>
Whole RoundInto(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = RoundHalfToEven(value);
    // The range is checked before the cast, which is undefined for a value the type cannot hold.
    // For int16_t 40000 becomes 32767.
    if (rounded <= std::numeric_limits<Whole>::min()) return std::numeric_limits<Whole>::min();
    if (rounded >= std::numeric_limits<Whole>::max()) return std::numeric_limits<Whole>::max();
    return static_cast<Whole>(rounded);
}

}  // namespace

int16_t ToInt16(double value) { return RoundInto<int16_t>(value); }
int32_t ToInt32(double value) { return RoundInto<int32_t>(value); }

float ToReal(double value) {
    const double most = std::numeric_limits<float>::max();
    return static_cast<float>(value > most ? most : value < -most ? -most : value);
}

// The last line gets a line end too, even if the file it was read from had none there.
std::string JoinLines(const std::vector<std::string>& lines, const std::string& lineEnd) {
    std::string bytes;
    for (const auto& line : lines) bytes += line + lineEnd;
    return bytes;
}

// Positions count from 1: position 4 of "COM2:" gives 2. A position outside the text or a
// character that is no digit gives 0.
float CharacterValue(std::string_view text, std::size_t position) {
    if (position < 1 || position > text.size()) return 0;
    return static_cast<float>(NumberItem(text.substr(position - 1, 1)));
}
