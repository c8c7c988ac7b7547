/*
 * Builds the three display files by appending to one string, in the order head, rows, tail. The
 * wording is the same for each type; AppendColor puts the colour codes between the texts, and only
 * the ANSI file also gets a screen clear and a final reset. A colour stays in force until the next
 * code, so text added without one takes the colour before it.
 */
#include "export/display_layout.h"

#include <string_view>

namespace {

constexpr std::string_view CrLf = "\r\n";
constexpr char SingleLineChar = '\xC4';
constexpr char DoubleLineChar = '\xCD';

constexpr std::string_view Heading =
    "BBS Name                  Phone Number Baud Soft  BBS Highlights or Comments";
constexpr std::string_view TableTitle = "BBS Software Abbreviations";
constexpr std::string_view TableLines[] = {
    "MAX   -Maximus BBS    OPUS  -Opus BBS    TRITL -Tritel BBS    SUPER -Super BBS ",
    "TELGD -TeleGard       QBBS  -Quick BBS   OMEGA -Omega BBS     SPITF -SpitFire",
    "WILD  -WildCat BBS    PCBRD -PCBoard     SRCHL -Search Light  TAG   -TAG BBS",
    "RA    -Remote Access  OTHER -BBS not listed",
};

// The closing credit, in its four pieces.
constexpr std::string_view CreditVersion = "Tarvell Ver 1.02  ";
constexpr std::string_view CreditAuthor = "by Corin Vale ";
constexpr std::string_view CreditBoard = "Lantern Cove BBS ";
constexpr std::string_view CreditNetwork = "FidoNet 1:398/12";

// The places where the coloured files change colour.
enum class Place {
    Heading, Rule, Name, Phone, Baud, Software, Comments,
    TableHeader, TableFirstLine, SingleLine, DoubleLine,
    Version, Author, Board, Network,
};

// One place's colour in both coloured formats; AppendColor reads only the member that belongs to
// the type being written.
struct Color {
    std::string_view ansi;  // SGR parameters; empty: no sequence
    int pc;                 // PC text colour of the Maximus code; -1: none
};

Color ColorAt(Place place) {
    switch (place) {
        // The ANSI head has just reset the terminal to bold default text, so the heading needs no
        // sequence there.
        case Place::Heading: return {"", 15};
        // The SGR values are the plain colours, which the head's bold setting brightens, while the
        // PC values hold the brightness themselves: blue is 34 in one and 1 + 8 = 9 in the other.
        case Place::Rule: return {"34", 9};
        case Place::Name: return {"32", 10};
        case Place::Phone: return {"37", 15};
        case Place::Baud: return {"33", 14};
        case Place::Software: return {"31", 12};
        case Place::Comments: return {"36", 11};
        case Place::TableHeader: return {"37", 15};
        case Place::TableFirstLine: return {"35", 13};
        case Place::SingleLine: return {"37", 15};
        case Place::DoubleLine: return {"34", 9};
        case Place::Version: return {"37", 15};
        case Place::Author: return {"36", 11};
        case Place::Board: return {"32", 10};
        case Place::Network: return {"33", 14};
    }
    // Reached only by a value outside the enum, which then gets no colour in either format.
    return {"", -1};
}

// The ASCII type matches neither branch, so callers can ask for a colour without looking at the
// type first.
void AppendColor(ExportType type, Place place, std::string& out) {
    const Color color = ColorAt(place);
    if (type == ExportType::Ansi && !color.ansi.empty()) {
        out += "\x1B[";
        out += color.ansi;
        out += 'm';
    } else if (type == ExportType::Max && color.pc >= 0) {
        out += "\x16\x01\x10";
        // The last byte is the colour with the high bit set: yellow, 14, becomes 0x8E.
        out += static_cast<char>(0x80 + color.pc);
    }
}

void AppendLine(ExportType type, Place place, std::string_view text, std::string& out) {
    AppendColor(type, place, out);
    out += text;
    out += CrLf;
}

std::string Repeated(char c, std::size_t n) { return std::string(n, c); }

// The list's column rule: a run of line characters under each field.
std::string Rule() {
    std::string rule;
    for (ListingField field : {ListingRecord::BbsName, ListingRecord::PhoneNumber, ListingRecord::MaxBaud,
                               ListingRecord::Software, ListingRecord::Comments}) {
        // The blank between two runs matches the one AppendDisplayRow puts before each field but
        // the first, which keeps the rule in line with the columns.
        if (!rule.empty()) rule += ' ';
        rule += Repeated(SingleLineChar, field.width);
    }
    return rule;
}

}  // namespace

void AppendDisplayHead(ExportType type, std::string& out) {
    if (type == ExportType::Ansi)
        out += "\x1B[40m\x1B[2J\x1B[0;1m";
    out += CrLf;
    AppendLine(type, Place::Heading, Heading, out);
    AppendLine(type, Place::Rule, Rule(), out);
}

void AppendDisplayRow(ExportType type, const ListingRecord& entry, std::string& out) {
    const struct {
        Place place;
        ListingField field;
    } pieces[] = {
        {Place::Name, ListingRecord::BbsName},   {Place::Phone, ListingRecord::PhoneNumber},
        {Place::Baud, ListingRecord::MaxBaud},   {Place::Software, ListingRecord::Software},
        {Place::Comments, ListingRecord::Comments},
    };
    for (const auto& piece : pieces) {
        // The blank comes before the colour code, so it still belongs to the previous field's
        // colour.
        if (piece.place != Place::Name) out += ' ';
        AppendColor(type, piece.place, out);
        out += entry.Get(piece.field);
    }
    out += CrLf;
}

void AppendDisplayTail(ExportType type, std::string& out) {
    AppendLine(type, Place::Rule, Rule(), out);
    out += CrLf;
    out += CrLf;
    // The title is 26 characters long, so 27 + 26 + 26 makes 79, the width of the other lines in
    // this tail.
    AppendLine(type, Place::TableHeader,
               Repeated(SingleLineChar, 27) + std::string(TableTitle) + Repeated(SingleLineChar, 26), out);
    AppendLine(type, Place::TableFirstLine, TableLines[0], out);
    // These lines carry no code of their own and keep the colour of the first table line.
    for (std::size_t i = 1; i < std::size(TableLines); ++i) {
        out += TableLines[i];
        out += CrLf;
    }
    AppendLine(type, Place::SingleLine, Repeated(SingleLineChar, 79), out);
    out += CrLf;
    AppendLine(type, Place::DoubleLine, Repeated(DoubleLineChar, 79), out);
    // AppendLine would end the line after each piece, so the four are added by hand and share one
    // CR LF.
    AppendColor(type, Place::Version, out);
    out += CreditVersion;
    AppendColor(type, Place::Author, out);
    out += CreditAuthor;
    AppendColor(type, Place::Board, out);
    out += CreditBoard;
    AppendColor(type, Place::Network, out);
    out += CreditNetwork;
    out += CrLf;
    AppendColor(type, Place::DoubleLine, out);
    out += Repeated(DoubleLineChar, 79);
    // The reset comes after the last coloured text, so that neither bold nor blue carries over
    // into what is shown next.
    if (type == ExportType::Ansi) out += "\x1B[0m";
    out += CrLf;
}
