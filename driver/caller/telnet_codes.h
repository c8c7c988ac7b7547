#pragma once

// The telnet command bytes (RFC 854) that both sides of telnet in the
// programs speak: the door's on the caller's line, the check's to a board.
namespace telnet_code {

inline constexpr unsigned char Iac = 255;
inline constexpr unsigned char Dont = 254;
inline constexpr unsigned char Do = 253;
inline constexpr unsigned char Wont = 252;
inline constexpr unsigned char Will = 251;
inline constexpr unsigned char Sb = 250;
inline constexpr unsigned char Se = 240;

}  // namespace telnet_code
