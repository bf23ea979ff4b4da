#include "expand/process_file.h"

#include <cstring>

#include "platform/dos_text.h"

namespace tolvek {

bool expand_text(ReadFile& in, WriteFile& out, Expander& expander) {
  DosTextReader reader(in);
  DosTextWriter writer(out);
  std::string line;
  for (std::string_view piece; !(piece = reader.next(kLinePiece)).empty();) {
    if (std::memchr(piece.data(), '%', piece.size()) == nullptr) {
      if (!writer.write(piece)) return false;
      continue;
    }
    line.assign(piece);
    expander.expand(line);
    if (!writer.write(line)) return false;
  }
  return writer.flush();
}

Failure process_file(const std::string& infn, const std::string& outfn, Expander& expander,
                     FileSystem& fs) {
  std::unique_ptr<ReadFile> in = fs.open_read(infn);
  if (!in) return {kExitTemplate, "* Couldn't open " + infn + ".\r\n"};
  std::unique_ptr<WriteFile> out = fs.open_write(outfn, in.get());
  if (!out) return {kExitOutput, "* Couldn't open " + outfn + ".\r\n"};
  const bool written = expand_text(*in, *out, expander);
  if (!out->close() || !written) return {kExitWrite, "* Couldn't write " + outfn + ".\r\n"};
  return {};
}

}  // namespace tolvek
