// Standard output in binary mode, so that messages keep their exact bytes ("\r\n" stays CR LF,
// a lone "\n" gets no CR).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/platform.h"

namespace tolvek {

void prepare_standard_output() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

long write_standard_output(const char* data, std::size_t n) {
  return _write(1, data, n > 0x40000000 ? 0x40000000u : static_cast<unsigned>(n));
}

long write_standard_error(const char* data, std::size_t n) {
  return _write(2, data, n > 0x40000000 ? 0x40000000u : static_cast<unsigned>(n));
}

bool is_terminal(int) {
  return false;  // no host pumps a console the way WWIV 5 on Linux pumps a pseudo-terminal
}

AnsiTerminal ansi_terminal() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode)) return AnsiTerminal::none;
  if (!SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
      !SetConsoleOutputCP(CP_UTF8))
    return AnsiTerminal::cannot;
  return AnsiTerminal::shows;
}

void install_ending_signal_handlers() {
  // The console control handler of the file system stands for them on Windows.
}

void pause_for(double seconds) {
  Sleep(static_cast<DWORD>(seconds * 1000));
}

}  // namespace tolvek
