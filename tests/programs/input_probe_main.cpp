// A minimal door for the tests of line input and chat: a local session (or a
// remote one with LINE=...), one prompt, the answer and the chat credit shown,
// then a hot key to close the door.
#include <string>
#include <string_view>

#include "driver/console/console.h"
#include "driver/system/program_end.h"
#include "kit/session/close_door.h"
#include "kit/session/session_state.h"
#include "kit/terminal/line_input.h"
#include "kit/terminal/output.h"
#include "tests/support/local_test_session.h"

namespace {

void StartSession() {
    StartLocalTestSession("JOHN DOE", 60);
    Session.GraphicsMode = 1;
    Session.KeyboardTimeout = 600;
}

}  // namespace

int main(int argc, char** argv) {
    StartSession();
    if (argc > 1 && std::string_view(argv[1]).rfind("LINE=", 0) == 0) OpenRemoteTestSession(std::string_view(argv[1]).substr(5));
    AcceptEndRequests();
    InputLine("Choice? ", 0, 0, 14);
    PrintText("Answer [" + Session.InputText + "] credit " + std::to_string(static_cast<int>(Session.TimeCredit)),
              0, 1, 15);
    InputLine("Done? ", 0, -1, 14);
    CloseDoor();
}
