#include "kit/session/local_key.h"

#include "driver/local_terminal/local_terminal.h"

std::string LocalKey(int& taken) {
    std::string key = LocalTerminalReadKey();
    taken = key.empty() ? 0 : 1;
    return key;
}
