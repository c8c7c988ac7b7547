#include <string>
#include <string_view>

#include "kit/session/drop_common.h"
#include "kit/session/drop_files.h"
#include "kit/session/drop_layouts.h"

namespace {

struct LineDropFile {
    std::string_view kind;
    std::size_t lines;
    float (*parse)(const DropFileLines& file);
};

constexpr LineDropFile LineDropFiles[] = {
    {"DOORSYS", DoorSysLines, ParseDoorSys},
    {"RBBS", DorinfoLines, ParseDorinfo},
    {"WILDCAT", CallinfoLines, ParseCallinfo},
};

}  // namespace

bool ReadLineDropFile(std::string_view kind, const std::string& irqText, const std::string& addrText) {
    for (const LineDropFile& file : LineDropFiles) {
        if (file.kind != kind) continue;
        ReaderOpening();
        const DropFileLines lines = ReadDropFileLinesOrEnd(file.lines);
        ReaderEnding(irqText, addrText, file.parse(lines));
        return true;
    }
    return false;
}
