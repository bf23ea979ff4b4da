#include "io/dos_text.h"

#include <algorithm>
#include <cstring>

#include "base/find_bytes.h"

namespace tolvek {

namespace {
constexpr char kCtrlZ = 0x1A;

const char* find_byte(const char* p, const char* end, char c) {
  return static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)));
}

// True when every CR in [p, end) is right before an LF and every LF right after a CR: text that
// reading and writing as DOS text would give back unchanged. Put another way, each byte is an
// LF exactly when the byte before it is a CR (none before the first), and the last is no CR:
// the LFs of 16 bytes stand where the CRs of the 16 bytes one before them do, 64 bytes a test.
#if defined(TOLVEK_WIDE_SCAN)
// The same test 32 bytes at a time, 128 a test, where the processor has AVX2: the start of what
// it has checked is handed back for the narrow test to finish.
__attribute__((target("avx2"))) inline __m256i differ(const char* q) {
  const __m256i lf = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)),
                                       _mm256_set1_epi8('\n'));
  const __m256i cr = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 1)),
                                       _mm256_set1_epi8('\r'));
  return _mm256_xor_si256(lf, cr);
}

__attribute__((target("avx2"))) const char* dos_text_prefix_avx2(const char* at, const char* end) {
  for (; end - at >= 128; at += 128) {
    const __m256i d = _mm256_or_si256(_mm256_or_si256(differ(at), differ(at + 32)),
                                      _mm256_or_si256(differ(at + 64), differ(at + 96)));
    if (!_mm256_testz_si256(d, d)) return nullptr;
  }
  return at;
}
#endif

bool is_dos_text(const char* p, const char* end) {
  if (p == end) return true;
  if (*p == '\n') return false;
  const char* at = p + 1;
#if defined(TOLVEK_WIDE_SCAN)
  if (wide_scans() && (at = dos_text_prefix_avx2(at, end)) == nullptr) return false;
#endif
  const auto differ = [](const char* q) { return byte_hits<'\n'>(q) ^ byte_hits<'\r'>(q - 1); };
  for (; end - at >= 64; at += 64) {
    if (any(differ(at) | differ(at + 16) | differ(at + 32) | differ(at + 48))) return false;
  }
  for (; end - at >= 16; at += 16) {
    if (any(differ(at))) return false;
  }
  for (; at != end; ++at) {
    if ((*at == '\n') != (at[-1] == '\r')) return false;
  }
  return end[-1] != '\r';
}
}  // namespace

DosTextReader::DosTextReader(ReadFile& file, std::size_t buffer_size)
    : file_(file), capacity_(buffer_size), buf_(new char[buffer_size + kSlack]) {
  std::memset(buf_.get(), 0, kSlack);
}

// Moves the unread rest of the buffer to its start and reads more behind it; false when no
// more comes.
bool DosTextReader::refill() {
  if (eof_) return false;
  const std::size_t kept = end_ - pos_;
  if (kept == capacity_) return false;
  if (kept != 0 && pos_ != 0) std::memmove(buf_.get(), buf_.get() + pos_, kept);
  pos_ = 0;
  end_ = kept;
  const std::optional<std::size_t> n = file_.read(buf_.get() + end_, capacity_ - end_);
  if (!n || *n == 0) {
    eof_ = true;
    failed_ = !n;
    return false;
  }
  end_ += *n;
  if (const char* z = find_byte(buf_.get() + kept, buf_.get() + end_, kCtrlZ)) {
    end_ = static_cast<std::size_t>(z - buf_.get());
    eof_ = true;
  }
  std::memset(buf_.get() + end_, 0, kSlack);
  return end_ > kept;
}

std::string_view DosTextReader::next(std::size_t limit) {
  piece_.clear();
  for (;;) {
    // Take characters from the buffer, dropping carriage returns.
    const char* p = buf_.get() + pos_;
    const char* const end = buf_.get() + end_;
    while (p != end && piece_.size() < limit) {
      const std::size_t room = limit - piece_.size();
      const char* stop = p + std::min<std::size_t>(room, static_cast<std::size_t>(end - p));
      const char* cr = find_byte(p, stop, '\r');
      const char* lf = find_byte(p, cr ? cr : stop, '\n');
      if (lf) {
        piece_.append(p, lf + 1);
        p = lf + 1;
        pos_ = static_cast<std::size_t>(p - buf_.get());
        column_ = 0;
        return piece_;
      }
      piece_.append(p, cr ? cr : stop);
      p = cr ? cr + 1 : stop;
    }
    pos_ = static_cast<std::size_t>(p - buf_.get());
    if (piece_.size() == limit || !refill()) break;
  }
  column_ += piece_.size();
  return piece_;
}

DosTextReader::Lines DosTextReader::whole_lines_without(char stop) {
  const std::string_view lines = buffered_lines();
  if (lines.empty()) return {};
  const char* const begin = lines.data();
  const char* cut = find_byte(begin, begin + lines.size(), stop);  // Ctrl-Z never reaches here
  if (cut == nullptr) cut = begin + lines.size();
  while (cut != begin && cut[-1] != '\n') --cut;
  if (cut == begin) return {};
  pos_ += static_cast<std::size_t>(cut - begin);
  return {{begin, static_cast<std::size_t>(cut - begin)}, is_dos_text(begin, cut)};
}

PaddedText DosTextReader::buffered_lines() {
  if (column_ != 0) return {};
  for (bool read_on = true;; read_on = false) {
    const char* const begin = buf_.get() + pos_;
    const char* cut = buf_.get() + end_;
    while (cut != begin && cut[-1] != '\n') --cut;
    if (cut != begin) return PaddedText({begin, static_cast<std::size_t>(cut - begin)});
    if (!read_on || !refill()) return {};
  }
}

DosTextWriter::DosTextWriter(Sink& sink, std::size_t buffer_size)
    : sink_(sink),
      capacity_(buffer_size),
      buf_(new char[buffer_size + kSlack]),
      marks_values_(sink.tells_values()),
      only_coded_(sink.told_values() == ToldValues::with_codes) {}

bool DosTextWriter::write(std::string_view text) {
  while (ok_ && !text.empty()) {
    // Room for a whole chunk even if it is all line feeds.
    if (capacity_ - used_ < 2 && !flush()) break;
    const std::size_t room = (capacity_ - used_) / 2;
    std::string_view chunk = text.substr(0, room);
    text.remove_prefix(chunk.size());
    char* out = buf_.get() + used_;
    for (;;) {
      const void* lf = std::memchr(chunk.data(), '\n', chunk.size());
      const std::size_t n =
          lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - chunk.data()) : chunk.size();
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

bool DosTextWriter::write(std::string_view text, std::span<const ValueSpan> values) {
  std::size_t at = 0;
  for (const ValueSpan& v : values) {
    write(text.substr(at, v.begin - at));
    write_value(text.substr(v.begin, v.end - v.begin), v.typed);
    at = v.end;
  }
  return write(text.substr(at));
}

void DosTextWriter::grow_marks() {
  const std::size_t used = static_cast<std::size_t>(marks_ - values_.get());
  const std::size_t room = std::max<std::size_t>(used * 2, 256);
  std::unique_ptr<ValueSpan[]> more(new ValueSpan[room]);
  if (used != 0) std::memcpy(more.get(), values_.get(), used * sizeof(ValueSpan));
  values_ = std::move(more);
  marks_ = values_.get() + used;
  marks_room_ = values_.get() + room;
}

// A value in chunks that each fit the buffer as they stand, so that each is marked where it
// lands.
bool DosTextWriter::write_marked_value(std::string_view value, bool typed, bool verbatim) {
  while (ok_ && !value.empty()) {
    if (capacity_ - used_ < 2 && !flush()) break;
    const std::string_view chunk =
        value.substr(0, verbatim ? capacity_ - used_ : (capacity_ - used_) / 2);
    value.remove_prefix(chunk.size());
    const char* const begin = buf_.get() + used_;
    if (verbatim) {
      write_verbatim(chunk);
    } else {
      write(chunk);
    }
    mark_value(begin, buf_.get() + used_, typed);
  }
  return ok_;
}

bool DosTextWriter::write_stripped(std::string_view raw) {
  for (;;) {
    const std::size_t cr = raw.find('\r');
    if (!write(raw.substr(0, cr))) return false;
    if (cr == std::string_view::npos) return true;
    raw.remove_prefix(cr + 1);
  }
}

// What does not fit: the buffer is written first, then the bytes are buffered, or written
// straight when they would fill the buffer on their own.
bool DosTextWriter::write_through(std::string_view bytes) {
  if (!flush()) return false;
  if (bytes.size() >= capacity_) return ok_ = sink_.write(bytes, {});
  std::memcpy(buf_.get(), bytes.data(), bytes.size());
  used_ = bytes.size();
  return true;
}

bool DosTextWriter::flush() {
  if (ok_ && used_ > 0)
    ok_ = sink_.write({buf_.get(), used_},
                      {values_.get(), static_cast<std::size_t>(marks_ - values_.get())});
  used_ = 0;
  marks_ = values_.get();
  return ok_;
}

}  // namespace tolvek
