#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The screen-save file written around the sysop's shell: a memory image of
// the text screen. Header (little-endian): the marker 0xFD, the segment and
// the offset the bytes came from, and their count; then the bytes.
inline constexpr const char* ScreenSaveFileName = "PV40.BSV";
inline constexpr uint8_t MemoryImageMarker = 0xFD;
inline constexpr int ScreenSaveHeaderSize = 7;

// The file's bytes for the whole screen: cells holds VideoMemorySize bytes,
// taken from offset 0 of segment.
std::vector<uint8_t> ScreenSaveImage(int16_t segment, const uint8_t* cells);

// Creates (or replaces) path with that image. False when the file could not
// be opened or written whole; created tells whether path was opened, so a
// half-written file can be removed afterwards.
bool WriteScreenSave(const std::string& path, int16_t segment, const uint8_t* cells, bool& created);

// Copies the bytes of the image in path into cells (VideoMemorySize bytes) at
// the offset its header records. False, with cells untouched, when the file
// cannot be read or is no memory image of segment that fits the screen.
bool ReadScreenSave(const std::string& path, int16_t segment, uint8_t* cells);
