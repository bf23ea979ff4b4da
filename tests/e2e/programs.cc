// The programs this test program's end-to-end tests run, as the build names them.
#include "e2e/harness.h"

namespace tolvek::e2e {

const char* const kTolvekProgram = TOLVEK_BINARY;
const char* const kMkboardProgram = TOLVEK_MKBOARD;

}  // namespace tolvek::e2e
