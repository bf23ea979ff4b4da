// Which way the lines of each template go, run in a board directory:
//   tolvek_paths TEMPLATE...
// Lines without '%' are copied in bulk; the one-pass way takes the common line whole, from the
// read buffer to the write buffer; the rest go piece by piece, in one pass or by the full rules.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "expand/engine.h"
#include "expand/process_file.h"
#include "host/read_data.h"
#include "platform/clock.h"
#include "platform/disk.h"
#include "platform/files.h"

namespace {
// Takes the output and keeps nothing.
class Discard : public tolvek::WriteFile {
 public:
  bool write(const char*, std::size_t) override { return true; }
  bool close() override { return true; }
};
}  // namespace

int main(int argc, char** argv) {
  using namespace tolvek;
  FileSystem& fs = system_files();
  const Expected<HostData> read = read_data(std::nullopt, fs);
  if (!read) {
    std::fputs(read.error().message.c_str(), stdout);
    return read.error().code;
  }
  const HostData& host = *read;
  std::printf("%-14s %10s %8s %8s %8s %8s\n", "template", "lines", "no '%'", "whole", "pieces",
              "full");
  for (int i = 1; i < argc; ++i) {
    SystemDisks disks(system_files());
    Expander expander(ValueContext{host, system_clock(), disks});
    std::unique_ptr<ReadFile> in = fs.open_read(argv[i]);
    if (!in) return std::fprintf(stderr, "can't open %s\n", argv[i]), 1;
    Discard discard;
    FileSink out(discard);
    expand_text(*in, out, expander);
    // Lines: the line feeds of the template, and a last line without one.
    std::unique_ptr<ReadFile> again = fs.open_read(argv[i]);
    std::uint64_t lines = 0;
    char buf[1 << 16], last = '\n';
    for (std::size_t n; (n = again->read(buf, sizeof buf).value_or(0)) != 0; last = buf[n - 1]) {
      for (std::size_t b = 0; b < n; ++b) lines += buf[b] == '\n';
    }
    lines += last != '\n';
    const Expander::Counts& c = expander.counts();
    const auto share = [lines](std::uint64_t n) { return lines ? 100.0 * n / lines : 0.0; };
    const std::uint64_t expanded = c.whole_lines + c.one_pass_pieces + c.full_rule_pieces;
    const std::uint64_t plain = lines > expanded ? lines - expanded : 0;  // long lines: pieces
    std::printf("%-14s %10llu %7.1f%% %7.1f%% %7.1f%% %7.1f%%\n", argv[i],
                static_cast<unsigned long long>(lines), share(plain), share(c.whole_lines),
                share(c.one_pass_pieces), share(c.full_rule_pieces));
  }
  return 0;
}
