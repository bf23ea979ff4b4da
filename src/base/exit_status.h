// The program's exit codes, and the failure that ends a run: a message for standard output and
// the code that goes with it.
#pragma once

#include <string>

namespace tolvek {

enum ExitCode : int {
  kExitOk = 0,
  kExitHandoff = 1,     // the hand-off file cannot be opened
  kExitSystemData = 2,  // CONFIG.DAT, STATUS.DAT or the list file cannot be opened
  kExitUserList = 3,    // USER.LST cannot be opened or lacks the caller; bad list-file line
  kExitTemplate = 4,    // a template cannot be opened
  kExitOutput = 5,      // an output file cannot be opened
  kExitWrite = 6,       // an output file could not be written completely
  kExitMemory = 7,      // the run ran out of memory
  kExitUsage = 255,     // /? or -?
};

struct [[nodiscard]] Failure {
  int code = kExitOk;
  std::string message;
  explicit operator bool() const { return code != kExitOk; }
};

}  // namespace tolvek
