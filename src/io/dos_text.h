// DOS text files: reading drops every carriage return and ends the file at a Ctrl-Z; writing
// puts a carriage return before every line feed.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/find_bytes.h"
#include "base/slack.h"
#include "io/sink.h"
#include "platform/files.h"

namespace tolvek {

class DosTextReader {
 public:
  // The file is read, never mapped, through a buffer of `buffer_size` bytes: a file that is cut
  // short or replaced while it is read just ends early. A read error ends it too, and failed()
  // tells it from the end of the file.
  explicit DosTextReader(ReadFile& file, std::size_t buffer_size = 64 * 1024);

  // The next piece of text: characters up to and including a line feed, or `limit` of them,
  // whichever comes first. Empty at the end of the file. Valid until the next call.
  std::string_view next(std::size_t limit);

  // Characters of the current line already handed out.
  std::size_t column() const { return column_; }

  // Whether the text ended at a read error, not at the end of the file or a Ctrl-Z.
  bool failed() const { return failed_; }

  // Whole lines, from the start of a line on, that hold no `stop` byte and no Ctrl-Z, as they
  // stand in the file (carriage returns included). `as_dos_text` tells whether they are already
  // what writing them as DOS text would give: every CR right before an LF and every LF right
  // after a CR. Empty when the next line does not qualify or is not wholly buffered.
  struct Lines {
    std::string_view text;
    bool as_dos_text = false;
  };
  Lines whole_lines_without(char stop);

  // The whole lines buffered, from the start of a line on, as they stand in the file (reading
  // on once when the first of them is not wholly buffered). Empty when not at the start of a
  // line or when no whole line is buffered. skip() then takes some of them. Their slack may be
  // read too, so that scans may read whole blocks.
  PaddedText buffered_lines();
  void skip(std::size_t bytes) { pos_ += bytes; }

 private:
  bool refill();

  ReadFile& file_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buf_;
  std::size_t pos_ = 0, end_ = 0;  // the unread bytes of buf_, free of Ctrl-Z
  std::size_t column_ = 0;
  bool eof_ = false;
  bool failed_ = false;
  std::string piece_;
};

class DosTextWriter {
 public:
  // Writes to a sink (FileSink: the output itself); one that tells values apart is told which
  // bytes each value gave.
  explicit DosTextWriter(Sink& sink, std::size_t buffer_size = 64 * 1024);

  // False once any write has failed; nothing more is written then.
  bool write(std::string_view text);
  // Writes raw file text as DOS text: its carriage returns dropped, then written like write().
  bool write_stripped(std::string_view raw);
  // Writes bytes that are DOS text already, unchanged.
  bool write_verbatim(std::string_view bytes) {
    if (used_ + bytes.size() > capacity_) return write_through(bytes);
    std::memcpy(buf_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return ok_;
  }
  // A macro's value, written like write() or, when it is DOS text already, write_verbatim().
  bool write_value(std::string_view value, bool typed) {
    return marks_values_ ? write_marked_value(value, typed, false) : write(value);
  }
  bool write_value_verbatim(std::string_view value, bool typed) {
    return marks_values_ ? write_marked_value(value, typed, true) : write_verbatim(value);
  }
  // A line piece as write() writes it, whose stretches `values` (offsets into `text`, in order)
  // values gave.
  bool write(std::string_view text, std::span<const ValueSpan> values);

  // Room in the buffer for `size` bytes of DOS text and the slack after them (block copies
  // may write it), written there and then handed over with advance(the end of them). Null
  // when the buffer is smaller, or when it had to be written and a write failed.
  char* room(std::size_t size) {
    if (used_ + size > capacity_ && (size > capacity_ || !flush())) return nullptr;
    return buf_.get() + used_;
  }
  // Where the room ends, for the whole buffer at once; the slack after it may be written too.
  char* room_end() { return buf_.get() + capacity_; }
  void advance(const char* end) { used_ = static_cast<std::size_t>(end - buf_.get()); }
  // Whether the sink is told the values apart: then each value written into room() is marked.
  bool marks_values() const { return marks_values_; }
  // Only values that may hold codes are marked where the sink asks for those alone.
  bool marks_only_coded() const { return only_coded_; }
  static bool holds_codes(const char* begin, const char* end) {
    return find_any_of<'|', '\x0F'>(begin, end) != end;
  }
  void mark_value(const char* begin, const char* end, bool typed) {
    if (begin == end || (only_coded_ && !holds_codes(begin, end))) return;
    if (marks_ == marks_room_) grow_marks();  // rare: kept out of the engine's loops
    *marks_++ = {static_cast<std::size_t>(begin - buf_.get()),
                 static_cast<std::size_t>(end - buf_.get()), typed};
  }
  // Writes what is buffered; true when everything written so far reached the file.
  bool flush();
  // False once any write has failed.
  bool ok() const { return ok_; }

 private:
  bool write_through(std::string_view bytes);
  bool write_marked_value(std::string_view value, bool typed, bool verbatim);
  void grow_marks();

  Sink& sink_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
  bool ok_ = true;
  bool marks_values_;
  bool only_coded_;
  // The marks of the bytes buffered: [values_, marks_), with room up to marks_room_.
  std::unique_ptr<ValueSpan[]> values_;
  ValueSpan* marks_ = nullptr;
  ValueSpan* marks_room_ = nullptr;
};

}  // namespace tolvek
