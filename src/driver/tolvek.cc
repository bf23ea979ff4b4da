// tolvek: fills in the macros of a WWIV board's text templates for the caller on line.
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  tolvek::install_ending_signal_handlers();
  const std::vector<std::string_view> args(argv, argv + argc);
  tolvek::FileSystem& files = tolvek::system_files();
  tolvek::SystemDisks disks(files);
  return tolvek::run(args, files, tolvek::system_clock(), disks, tolvek::standard_output(),
                     tolvek::standard_error());
}
