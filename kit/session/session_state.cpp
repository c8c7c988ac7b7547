/*
 * Holds the one definition of the Session object that the header declares extern.
 */
#include "kit/session/session_state.h"

SessionState Session;
