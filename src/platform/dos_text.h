// DOS text files: reading drops every carriage return and ends the file at a Ctrl-Z; writing
// puts a carriage return before every line feed.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace tolvek {

class DosTextReader {
 public:
  explicit DosTextReader(ReadFile& file, std::size_t buffer_size = 64 * 1024);

  // The next piece of text: characters up to and including a line feed, or `limit` of them,
  // whichever comes first. Empty at the end of the file. Valid until the next call.
  std::string_view next(std::size_t limit);

 private:
  bool fill();

  ReadFile& file_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buf_;
  std::size_t pos_ = 0, end_ = 0;
  bool done_ = false;
  std::string carry_;  // a piece that runs over the end of the buffer
};

class DosTextWriter {
 public:
  explicit DosTextWriter(WriteFile& file, std::size_t buffer_size = 64 * 1024);

  // False once any write has failed; nothing more is written then.
  bool write(std::string_view text);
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
