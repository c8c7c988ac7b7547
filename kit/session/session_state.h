#pragma once
#include <cstdint>
#include <string>

#include "kit/session/fixed_text.h"

// The kit's one shared record. Every kit operation and the door program read
// and write its fields directly. At program load every number is 0, every
// text is empty and every fixed-width text holds zero bytes; DoorStartup and
// the drop-file reader (or the local log-in) fill it in.
struct SessionState {
    // Configuration and drop-file kind.
    std::string DropFilePath;
    std::string BoardName;
    std::string SysopFirstName;
    std::string SysopLastName;
    std::string SysopName;
    std::string DropKind;
    float NetworkMode = 0;
    std::string ProgramName;
    std::string ProgramVersion;
    std::string GoodbyeLine1;
    std::string GoodbyeLine2;
    float GoodbyeColor1 = 0;
    float GoodbyeColor2 = 0;
    int16_t VideoSegment = 0;

    // Line, rate and port.
    int32_t BaudRate = 0;
    int32_t LockedBaud = 0;
    float CommPort = 0;
    std::string ComPortName;
    float DataBits = 0;

    // The caller.
    std::string UserName;
    std::string UserAlias;  // the caller's handle, from DOOR32.SYS only
    std::string FirstName;
    FixedText<24> City;
    FixedText<12> Password;
    FixedText<13> HomePhone;
    FixedText<13> DataPhone;
    FixedText<20> LastDateOn;
    FixedText<5> LastTimeOn;
    FixedText<1> ExpertFlag;
    FixedText<5> Protocol;
    int32_t Security = 0;
    int16_t NumTimesOn = 0;
    int16_t PageLength = 0;
    int16_t UpFiles = 0;
    int16_t DlFiles = 0;
    double DlBytes = 0;
    double ByteLimit = 0;
    double BytesLeft = 0;
    double UpBytes = 0;
    FixedText<20> ExpDate;
    FixedText<10> ExpirationDate;
    FixedText<50> Conferences;
    int16_t Conference = 0;
    int32_t MessageNumber = 0;
    float UserRecordNumber = 0;
    float NodeNumber = 0;
    int16_t CallinfoLine9 = 0;
    FixedText<5> CallinfoLine10;
    int16_t CallinfoLine13 = 0;
    double CallinfoLine14 = 0;
    FixedText<10> CallinfoLine21;
    int16_t CallinfoLine24 = 0;
    float GraphicsMode = 0;
    // What the caller's telnet client reported (0 and "" when it did not).
    int16_t CallerColumns = 0;
    int16_t CallerRows = 0;
    std::string TerminalType;
    float BellFlag = 0;
    float CallerAlarm = 0;
    float DisplayOn = 0;
    float PrinterOn = 0;
    float SysopNext = 0;
    float ExitToDos = 0;

    // Time. LogoffMinute counts minutes from the midnight that began
    // CallStartDay, so a call that runs past midnight keeps its limit.
    float LogoffMinute = 0;
    float TimeCredit = 0;
    float MinutesLeftNow = 0;
    std::string TimeOn;
    int32_t CallStartDay = 0;  // local day number (clock.h) on which the reader ran

    // Terminal and supervision state.
    std::string InputText;
    float InputColor = 0;
    float CurrentFg = 0;
    float CurrentBg = 0;
    float LineCount = 0;
    float PageMode = 0;
    float CenterColumn = 0;
    float BlinkFlag = 0;
    float ReverseFlag = 0;
    float LocalTextOff = 0;
    float ClearMode = 0;
    std::string TimeCheck;
    int16_t LocalWindow = 0;
    float StatusHigh = 0;
    std::string AllowedKeys;
    std::string DefaultKeys;
    float KeyboardTimeout = 0;
    std::string EchoMask;
    float EchoOff = 0;
    float NoLineEnd = 0;
    float FilterControls = 0;
    float UpperInput = 0;
    float LastWarning = 0;
    float NoAbortKeys = 0;
    std::string StringOpName;
    std::string StringOpInput;
    std::string StringOpResult;
    std::string FileNotFoundText;
    float One = 0;
    float Zero = 0;
    float MinusOne = 0;
};

extern SessionState Session;

// The session's CommPort as the serial driver's port number.
int16_t CommPortNumber();
