#pragma once

// Runs the operation named by Session.StringOpName on Session.StringOpInput,
// leaving the answer in Session.StringOpResult.
void StringOp();
