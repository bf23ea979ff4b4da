/*
 * Supplies standard stream writes, terminal checks and pauses through POSIX calls. Both writers
 * share write_fd, which may write only part of the data, so callers loop over the rest.
 */
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/platform.h"

namespace tolvek {

void prepare_standard_output() {}

namespace {
long write_fd(int fd, const char* data, std::size_t n) {
  for (;;) {
    const ssize_t w = ::write(fd, data, n);
    // A signal that arrives before any byte is written is no failure, so the write is repeated.
    if (w < 0 && errno == EINTR) continue;
    return static_cast<long>(w);
  }
}
}  // namespace

long write_standard_output(const char* data, std::size_t n) {
  return write_fd(STDOUT_FILENO, data, n);
}

long write_standard_error(const char* data, std::size_t n) {
  return write_fd(STDERR_FILENO, data, n);
}

bool is_terminal(int stream) {
  return isatty(stream) == 1;
}

AnsiTerminal ansi_terminal() {
  return is_terminal(STDOUT_FILENO) ? AnsiTerminal::shows : AnsiTerminal::none;
}

void pause_for(double seconds) {
  timespec left{
      static_cast<time_t>(seconds),
      static_cast<long>((seconds - static_cast<double>(static_cast<time_t>(seconds))) * 1e9)};
  // nanosleep stores the unslept time back in left, so an interrupted pause resumes instead of
  // starting over.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace tolvek
