#pragma once
#include <cerrno>
#include <string>
#include <sys/stat.h>

// What a network file system's client does to the list-file library when
// another host replaces the list, staged in one process. Linked into the
// stale-file tests only: it stands in for the C library's open, stat, fstat,
// pread, pwrite and fcntl there, and passes every call through unchanged
// until a test asks for a fault.
namespace stale_file_shim {

// From now on stat of path reports the file it names now, whatever is
// renamed over it later: a client's cached name and attributes.
void CacheName(const std::string& path);
// Every call on a descriptor of that file fails with error from now on, as
// on a client whose server has dropped the file (ESTALE; some say ENOENT).
void GoStale(const struct stat& file, int error = ESTALE);
// The next times opens and stats of path fail with error (ENOENT: a lookup
// that has not yet seen another host's rename).
void FailLookups(const std::string& path, int times, int error);
// Passes everything through again.
void Reset();

}  // namespace stale_file_shim
