// The drop-file writers are not in the library yet; CloseDoor links against
// these until they are. None of these tests writes a drop file back.
#include "kit/session/drop_files.h"

void WritePcb14() {}
void WritePcb12() {}
void WriteDoorSys() {}
void WriteCallinfo() {}
void WriteDorinfo() {}
