// DOS text files: reading drops every carriage return and ends the file at a Ctrl-Z; writing
// puts a carriage return before every line feed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace tolvek {

class DosTextReader {
 public:
  // Files that can be mapped are read through a window of `window` bytes; the others, and all
  // when `window` is 0, through a buffer of `buffer_size`.
  explicit DosTextReader(ReadFile& file, std::size_t buffer_size = 64 * 1024,
                         std::size_t window = 1024 * 1024);

  // The next piece of text: characters up to and including a line feed, or `limit` of them,
  // whichever comes first. Empty at the end of the file. Valid until the next call.
  std::string_view next(std::size_t limit);

  // The offset in the file of the first byte of the view whole_lines_without() gave last.
  std::uint64_t offset_of_lines() const { return lines_offset_; }

  // Characters of the current line already handed out.
  std::size_t column() const { return column_; }

  // Whole lines, from the start of a line on, that hold no `stop` byte and no Ctrl-Z, as they
  // stand in the file (carriage returns included). `as_dos_text` tells whether they are already
  // what writing them as DOS text would give: every CR right before an LF and every LF right
  // after a CR. Empty when the next line does not qualify or is not wholly buffered.
  std::string_view whole_lines_without(char stop, bool& as_dos_text);

 private:
  bool refill();

  ReadFile& file_;
  std::size_t capacity_;
  std::size_t window_;
  bool mapped_;                  // until the file turns out not to be mappable
  std::unique_ptr<char[]> buf_;  // for files read with read()
  const char* data_ = nullptr;   // the buffer or the mapped window
  std::size_t pos_ = 0, end_ = 0;
  std::size_t column_ = 0;
  std::uint64_t base_ = 0;  // file offset of buf_[0]
  std::uint64_t lines_offset_ = 0;
  bool eof_ = false;
  std::string piece_;
};

class DosTextWriter {
 public:
  explicit DosTextWriter(WriteFile& file, std::size_t buffer_size = 64 * 1024);

  // False once any write has failed; nothing more is written then.
  bool write(std::string_view text);
  // Writes raw file text as DOS text: its carriage returns dropped, then written like write().
  bool write_stripped(std::string_view raw);
  // Writes bytes that are DOS text already, unchanged.
  bool write_verbatim(std::string_view bytes);
  // The same for bytes that stand in `in` at `offset`: large runs are copied file to file.
  bool copy_verbatim(std::string_view bytes, ReadFile& in, std::uint64_t offset);
  // Writes what is buffered; true when everything written so far reached the file.
  bool flush();

 private:
  WriteFile& file_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

}  // namespace tolvek
