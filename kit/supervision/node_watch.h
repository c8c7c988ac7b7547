#pragma once
#include <string>

// Offers the node to the sysop's watching terminals ("tarvell --watch"):
// always when the door has no sysop terminal of its own, and with one when
// asked to. "" when the node listens or is not to, else why it could not.
std::string OfferNodeToWatchers(bool evenWithTerminal);
