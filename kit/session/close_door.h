#pragma once

// Says goodbye, writes the drop file back, lets go of the port and ends the
// program with exit code 0.
[[noreturn]] void CloseDoor();
