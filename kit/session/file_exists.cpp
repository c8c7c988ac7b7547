#include "kit/session/file_exists.h"

#include "driver/system/system_services.h"

int FileExists(const std::string& name) {
    std::string workBuffer(45, ' ');
    const int answer = FindFirstFile(name + '\0', 63, workBuffer);
    return answer == 2 || answer == 18 ? 0 : -1;
}
