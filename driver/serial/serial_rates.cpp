#include "driver/serial/serial_rates.h"

namespace {

struct Rate {
    int16_t code;
    speed_t speed;
};

// 134 is 134.5 bit/s, as on a PC. 2000 and 14400 have no standard Linux
// speed: 2000 runs at 1800, and 14400 at 19200 so that the modem's buffer,
// not the line to it, is what paces a 14400 connection.
constexpr Rate Rates[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},
    {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},   {2000, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},   {14400, B19200}, {19200, B19200},
    {-384, B38400},  {-576, B57600},  {-1152, B115200},
};

const Rate* FindRate(int16_t rateCode) {
    for (const Rate& rate : Rates)
        if (rate.code == rateCode) return &rate;
    return nullptr;
}

}  // namespace

bool RateCodeKnown(int16_t rateCode) { return FindRate(rateCode) != nullptr; }

speed_t RateSpeed(int16_t rateCode) {
    const Rate* rate = FindRate(rateCode);
    return rate ? rate->speed : B9600;
}
