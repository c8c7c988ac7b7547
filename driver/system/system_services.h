#pragma once
#include <string>

int DosDayOfWeek();                             // 1 = Sunday .. 7 = Saturday
int ShareInstalled();                           // always 0: locking is done directly
void SetSharingRetry(int retries, int pause);   // nothing to do
// DOS answers: 0 found, 2 file not found, 3 path not found, 18 no more files.
// The pattern may end with a zero byte; wildcards match as a directory search.
int FindFirstFile(const std::string& pattern, int attributeMask, std::string& workBuffer);
