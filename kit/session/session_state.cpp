/*
 * Defines the shared session record and rounds its port number, 2.5 giving 3.
 */
#include "kit/session/session_state.h"

#include "driver/system/whole_rounding.h"

SessionState Session;

int16_t CommPortNumber() { return static_cast<int16_t>(RoundHalfAwayFromZero(Session.CommPort)); }
