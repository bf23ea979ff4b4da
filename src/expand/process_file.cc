#include "expand/process_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "io/dos_text.h"

namespace tolvek {

Expansion expand_text(ReadFile& in, Sink& out, Expander& expander) {
  constexpr Expansion kWriteFailed = Expansion::write_failed;
  // Buffers to the template's size: a screen of a few kilobytes takes a few kilobytes of each,
  // not the megabyte a long template reads through.
  const std::uint64_t size = in.size().value_or(std::uint64_t{1} << 30);
  const auto fitted = [size](std::uint64_t times, std::size_t most) {
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(size * times + 4096, 4096, most));
  };
  DosTextReader reader(in, fitted(1, 1024 * 1024));
  DosTextWriter writer(out, fitted(2, 256 * 1024));
  std::string line;
  std::vector<ValueSpan> values;  // of the line, when the output tells them apart
  for (;;) {
    // Whole lines without '%' need no expansion: they are copied, and when they are CR LF text
    // already, copied as they stand.
    if (const auto [lines, as_dos_text] = reader.whole_lines_without('%'); !lines.empty()) {
      const bool ok = as_dos_text ? writer.write_verbatim(lines) : writer.write_stripped(lines);
      if (!ok) return kWriteFailed;
      continue;
    }
    // Lines taken whole go from the read buffer straight to the write buffer.
    if (const std::size_t taken = expander.expand_lines(reader.buffered_lines(), writer);
        taken != 0) {
      if (!writer.ok()) return kWriteFailed;
      reader.skip(taken);
      continue;
    }
    // Formatted templates are read in whole lines (up to a ceiling), so no macro is ever cut.
    const std::string_view piece = reader.next(
        expander.formatted() ? kFormattedLineLimit : kLinePiece - reader.column() % kLinePiece);
    if (piece.empty()) break;
    if (std::memchr(piece.data(), '%', piece.size()) == nullptr) {
      if (!writer.write(piece)) return kWriteFailed;
      continue;
    }
    line.assign(piece);
    values.clear();
    expander.expand(line, writer.marks_values() ? &values : nullptr);
    if (!writer.write(line, values)) return kWriteFailed;
  }
  // A template that could not be read to its end gives no output: the old one stays.
  if (reader.failed()) return Expansion::read_failed;
  return writer.flush() ? Expansion::done : kWriteFailed;
}

Failure process_file(const std::string& infn, const std::string& outfn, Expander& expander,
                     FileSystem& fs, const StageFor& stage) {
  std::unique_ptr<ReadFile> in = fs.open_read(infn);
  if (!in) return run_failure::cannot_open_template(infn);
  // "-" is standard output: the screen for a host that shows a chain's output to the caller.
  std::unique_ptr<WriteFile> out =
      outfn == kStandardOutputName ? fs.open_standard_output() : fs.open_write(outfn, in.get());
  if (!out) return run_failure::cannot_open_output(outfn);
  FileSink file(*out);
  const std::unique_ptr<Sink> staged = stage ? stage(*out) : nullptr;
  Sink& sink = staged ? *staged : file;
  // An output not written completely is dropped unclosed, so it never takes the old one's place.
  const Expansion e = expand_text(*in, sink, expander);
  if (e == Expansion::read_failed) return run_failure::cannot_read_template(infn);
  if (e != Expansion::done || !sink.close()) return run_failure::cannot_write_output(outfn);
  return {};
}

}  // namespace tolvek
