/*
 * Tells the two shared list forms apart by the first character that is not blank, and builds the
 * address text both readers store. An opening brace means JSON; anything else goes to the dialing
 * directory reader, which gives the reason if it is neither.
 */
#include "door/shared_list.h"

#include "listfile/board_address.h"
#include "listfile/upper_case.h"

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

std::string SharedAddressText(const std::string& scheme, const std::string& host, long port) {
    if (port < 1 || port > 65535 || host.empty()) return {};
    // A colon in the host marks IPv6, which needs brackets to part it from the port: 2001:db8::1
    // and 2222 give [2001:db8::1]:2222.
    const bool ipv6 = host.find(':') != std::string::npos;
    const std::string text = UpperCase(scheme) == "SSH"      ? "ssh://"
                             : UpperCase(scheme) == "RLOGIN" ? "rlogin://"
                             : UpperCase(scheme) == "TELNET" ? "telnet://"
                                                             : "";
    if (text.empty()) return {};
    BoardAddress address;
    if (!ParseBoardAddress(text + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port), address).empty())
        return {};
    return AddressText(address);
}
