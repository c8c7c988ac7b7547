#pragma once
#include <string>
#include <string_view>

#include "export/export_list.h"

// "tarvell.html": one self-contained HTML5 page in UTF-8, a table of every
// entry in the ANSI file's colours. It loads nothing (a content security
// policy forbids every outside resource and every script) and every text is
// converted from code page 437 and escaped, so no entry can add markup.
std::string BuildHtmlPage(const ExportList& list, const RowProgress& beforeRow);

// text (UTF-8) with &, <, >, " and ' as character references.
std::string HtmlEscaped(std::string_view text);
