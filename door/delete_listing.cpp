#include <string>

#include "door/data_file.h"
#include "door/list_change_log.h"
#include "door/menu_operations.h"
#include "kit/session/session_state.h"
#include "kit/terminal/line_input.h"
#include "kit/terminal/output.h"
#include "listfile/upper_case.h"

bool DeleteListing(const std::string& name) {
    NewLines(1);
    InputLine("Are you sure you want to delete this BBS @X0E(@X0Fy/N@X0E) @X0C=> ", 0, 1, 12);
    if (UpperCase(Session.InputText) != "Y") return false;
    // The whole replacement is done under the lock before anything is shown,
    // so a call ended while the lines are printed leaves a complete list.
    const int removed = RemoveEntriesNamed(name);
    if (removed > 0) LogListChange("deleted", name);
    for (int i = 0; i < removed; ++i) {
        NewLines(1);
        PrintText("Deleting @X0E" + name, 0, 1, 12);
    }
    return true;
}
