#include "door/shared_list.h"

std::string ReadSharedList(std::string_view bytes, SharedList& list) {
    list = SharedList{};
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return "it is empty";
    if (bytes[first] == '{') {
        list.form = SharedListForm::TarvellJson;
        return ReadTarvellJson(bytes, list);
    }
    list.form = SharedListForm::SynctermList;
    return ReadSynctermList(bytes, list);
}
