/*
 * Turns stored fields and addresses into output text; fields are trimmed first and then converted.
 */
#include "export/export_list.h"

#include "listfile/cp437_text.h"

std::string_view TrimmedField(const ListingRecord& entry, ListingField field) {
    std::string_view text = entry.Get(field);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Leading blanks stay, and a field of blanks alone gives an empty view.
    return text;
}

std::string FieldUtf8(const ListingRecord& entry, ListingField field) {
    return Cp437ToUtf8(TrimmedField(entry, field));
}

const char* SchemeName(AddressScheme scheme) {
    switch (scheme) {
        case AddressScheme::Telnet: return "telnet";
        case AddressScheme::Ssh: return "ssh";
        case AddressScheme::Rlogin: return "rlogin";
    }
    return "telnet";
}

std::string AddressUrl(const BoardAddress& address) {
    // An IPv6 host has colons of its own, so brackets set the port apart: "::1" with port 23 gives
    // "[::1]:23".
    const std::string host = address.ipv6 ? "[" + address.host + "]" : address.host;
    return std::string(SchemeName(address.scheme)) + "://" + host + ":" + std::to_string(address.port);
}
