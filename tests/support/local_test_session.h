#pragma once
// A local session as start-up and the local log-in leave it, for tests,
// test programs and benchmarks that drive the kit without the door.
#include <cmath>
#include <cstdio>
#include <string_view>

#include "driver/serial/serial_driver.h"
#include "driver/system/clock.h"
#include "kit/session/door_startup.h"
#include "kit/session/session_state.h"
#include "kit/terminal/comm_port.h"

// The windows, the start values and a caller with minutesLeft from now.
inline void StartLocalTestSession(const char* userName, int minutesLeft) {
    Session = SessionState{};
    SetSessionDefaults();
    DefineLocalWindows();
    Session.DropKind = "LOCAL";
    Session.BaudRate = 1;
    Session.NodeNumber = 1;
    Session.UserName = userName;
    Session.SysopName = "SAM SYSOP";
    Session.BoardName = "Test Board";
    Session.CurrentFg = 7;
    Session.GoodbyeColor1 = -1;
    const ClockReading now = ReadClock();
    const int minute = static_cast<int>(std::floor(now.secondsSinceMidnight / 60));
    Session.CallStartDay = now.dayNumber;
    Session.LogoffMinute = static_cast<float>(minute + minutesLeft);
    char timeOn[8];
    std::snprintf(timeOn, sizeof timeOn, "%02d:%02d", minute / 60 % 24, minute % 60);
    Session.TimeOn = timeOn;
}

// The session made remote: 2400 bit/s on port 1, whose line is lineSpec (a
// value of the LINE= option).
inline void OpenRemoteTestSession(std::string_view lineSpec) {
    ComUseLine(lineSpec);
    Session.BaudRate = 2400;
    Session.CommPort = 1;
    Session.ComPortName = "COM1:";
    Session.DataBits = 8;
    OpenCommPort("", "");
}
