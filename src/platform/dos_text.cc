/*
 * Converts between DOS text and bare line feeds through one fixed buffer in each direction. The
 * reader's next() hands out pieces of the buffer that fill() has already cleaned, and joins a
 * piece in carry_ when it crosses a refill. The writer expands line feeds into its buffer and
 * passes it to the file when full; the caller must call flush() to send the remainder.
 */
#include "platform/dos_text.h"

#include <algorithm>
#include <cstring>

namespace tolvek {

namespace {
constexpr char kCtrlZ = 0x1A;
}

DosTextReader::DosTextReader(ReadFile& file, std::size_t buffer_size)
    : file_(file), capacity_(buffer_size), buf_(new char[buffer_size]) {}

bool DosTextReader::fill() {
  pos_ = end_ = 0;
  // Loops because a block of nothing but carriage returns shrinks to zero bytes, which must not
  // pass for the end of the file.
  while (!done_ && end_ == 0) {
    const std::size_t n = file_.read(buf_.get(), capacity_);
    if (n == 0) {
      done_ = true;
      break;
    }
    char* const begin = buf_.get();
    char* const stop = begin + n;
    char* z = static_cast<char*>(std::memchr(begin, kCtrlZ, n));
    // Text before the Ctrl-Z is still handed out; done_ only prevents another read.
    if (z) done_ = true;
    char* last = z ? z : stop;
    // Drop carriage returns in place.
    char* out = static_cast<char*>(std::memchr(begin, '\r', last - begin));
    if (out) {
      for (char* in = out; in != last; ++in) {
        if (*in != '\r') *out++ = *in;
      }
      last = out;
    }
    end_ = static_cast<std::size_t>(last - begin);
  }
  return end_ > 0;
}

std::string_view DosTextReader::next(std::size_t limit) {
  if (pos_ == end_ && !fill()) return {};
  const char* start = buf_.get() + pos_;
  std::size_t avail = std::min(end_ - pos_, limit);
  if (const void* lf = std::memchr(start, '\n', avail)) {
    const std::size_t n = static_cast<const char*>(lf) - start + 1;
    pos_ += n;
    return {start, n};
  }
  if (avail == limit) {
    pos_ += limit;
    return {start, limit};
  }
  // The piece runs over the end of the buffer.
  carry_.assign(start, avail);
  // The tail is copied to carry_ first because fill() overwrites the buffer that start points
  // into.
  pos_ = end_;
  while (carry_.size() < limit && fill()) {
    start = buf_.get();
    // With a limit of 80 and 30 characters carried, at most 50 are taken here; the rest stays for
    // the next call.
    avail = std::min(end_, limit - carry_.size());
    if (const void* lf = std::memchr(start, '\n', avail)) {
      const std::size_t n = static_cast<const char*>(lf) - start + 1;
      carry_.append(start, n);
      pos_ = n;
      break;
    }
    carry_.append(start, avail);
    pos_ = avail;
  }
  return carry_;
}

DosTextWriter::DosTextWriter(WriteFile& file, std::size_t buffer_size)
    : file_(file), capacity_(buffer_size), buf_(new char[buffer_size]) {}

bool DosTextWriter::write(std::string_view text) {
  while (ok_ && !text.empty()) {
    // Room for a whole chunk even if it is all line feeds.
    if (capacity_ - used_ < 2 && !flush()) break;
    // Each byte may become two, so only half the free space is taken: 101 free bytes admit 50
    // characters, at most 100 bytes written.
    const std::size_t room = (capacity_ - used_) / 2;
    std::string_view chunk = text.substr(0, room);
    text.remove_prefix(chunk.size());
    char* out = buf_.get() + used_;
    for (;;) {
      const void* lf = std::memchr(chunk.data(), '\n', chunk.size());
      const std::size_t n = lf ? static_cast<const char*>(lf) - chunk.data() : chunk.size();
      std::memcpy(out, chunk.data(), n);
      out += n;
      if (!lf) break;
      *out++ = '\r';
      *out++ = '\n';
      chunk.remove_prefix(n + 1);
    }
    used_ = static_cast<std::size_t>(out - buf_.get());
  }
  return ok_;
}

bool DosTextWriter::flush() {
  if (ok_ && used_ > 0) ok_ = file_.write(buf_.get(), used_);
  // The buffer is emptied even after a failure; ok_ stays false, so later writes do nothing.
  used_ = 0;
  return ok_;
}

}  // namespace tolvek
