// How the programs end: the exit codes, the failure that ends a step (a message and its code),
// the messages a run ends with beside their codes, and Expected, a value or the failure in its
// place. Every step that can fail, in the run and in the tools, returns a Failure or an
// Expected.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tolvek {

// tolvek's exit codes.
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

// The exit codes of the screen tools (tolvek-preview, tolvek-lint, tolvek-mkboard, tolvek-docs).
enum ToolExit : int {
  kToolDone = 0,
  kToolFindings = 1,  // what was checked has mistakes: a template's, a board description's
  kToolTrouble = 2,   // a usage error, or a file that cannot be read or written
};

// A step's failure: the code the program exits with and what it says. The run's messages are
// written as they stand; the tools' are "FILE: reason", without the run's "* ".
struct [[nodiscard]] Failure {
  int code = kExitOk;
  std::string message;
  explicit operator bool() const { return code != kExitOk; }
};

// The messages a run ends with, byte for byte as the boards' callers and logs know them.
namespace run_failure {
inline Failure cannot_open(ExitCode code, std::string_view host_file) {  // 1, 2 or 3
  return {code, "* Error opening " + std::string(host_file) + ".\n\n"};
}
inline Failure user_list_corrupted() {
  return {kExitUserList, "* USER.LST file is corrupted.\n\n"};
}
inline Failure cannot_open_list(std::string_view list) {
  return {kExitSystemData, "* Couldn't open listfile " + std::string(list) + ".\n\n"};
}
inline Failure list_without_input(std::string_view list) {
  return {kExitUserList,
          "* Error in listfile " + std::string(list) + " (can't determine inputfile).\n\n"};
}
inline Failure list_without_output(std::string_view list) {
  return {kExitUserList,
          "* Error in listfile " + std::string(list) + " (can't determine outputfile).\n\n"};
}
inline Failure cannot_open_template(std::string_view name) {
  return {kExitTemplate, "* Couldn't open " + std::string(name) + ".\r\n"};
}
inline Failure cannot_read_template(std::string_view name) {
  return {kExitTemplate, "* Couldn't read " + std::string(name) + ".\r\n"};
}
inline Failure cannot_open_output(std::string_view name) {
  return {kExitOutput, "* Couldn't open " + std::string(name) + ".\r\n"};
}
inline Failure cannot_write_output(std::string_view name) {
  return {kExitWrite, "* Couldn't write " + std::string(name) + ".\r\n"};
}
inline Failure out_of_memory() {
  return {kExitMemory, "* Out of memory.\r\n"};
}
}  // namespace run_failure

// A step's value, or the failure that stands in its place.
template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}
  // A real failure: a step that did not fail has its value.
  Expected(Failure failure) : failure_(std::move(failure)) { assert(failure_); }

  bool has_value() const { return value_.has_value(); }
  explicit operator bool() const { return has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T value_or(T otherwise) const { return value_ ? *value_ : std::move(otherwise); }
  // The failure; a Failure that is none when there is a value.
  const Failure& error() const { return failure_; }

 private:
  std::optional<T> value_;
  Failure failure_;
};

}  // namespace tolvek
