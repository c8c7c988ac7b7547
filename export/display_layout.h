#pragma once
#include <string>

#include "export/export_type.h"
#include "listfile/listing_record.h"

// The display files (ExportType Ascii, Ansi and Max), built in three steps so that progress can be shown
// before each entry's row: the lines above the rows, one row per entry, and
// the lines below. Bytes are code page 437; every line ends with CR LF.
void AppendDisplayHead(ExportType type, std::string& out);
void AppendDisplayRow(ExportType type, const ListingRecord& entry, std::string& out);
void AppendDisplayTail(ExportType type, std::string& out);

