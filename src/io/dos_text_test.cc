#include "io/dos_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fakes.h"

namespace tolvek {
namespace {

// `chunk` is the most one read hands out.
std::vector<std::string> pieces(const std::string& text, std::size_t limit, std::size_t chunk,
                                std::size_t buffer = 64) {
  auto f = memory_file(text, chunk);
  DosTextReader r(*f, buffer);
  std::vector<std::string> out;
  for (std::string_view p; !(p = r.next(limit)).empty();) out.emplace_back(p);
  return out;
}

TEST(DosText, ReadsPiecesAcrossBuffers) {
  using V = std::vector<std::string>;
  const std::string long_line = std::string(200, 'a') + "\n";
  for (std::size_t chunk : {1u, 7u, 64u, 1000u}) {
    EXPECT_EQ(pieces("ab\r\ncd\r\n", 159, chunk), (V{"ab\n", "cd\n"})) << chunk;
    EXPECT_EQ(pieces("a\rb\nlast", 159, chunk), (V{"ab\n", "last"})) << chunk;
    EXPECT_EQ(pieces("one\n\x1Atwo\n", 159, chunk), (V{"one\n"})) << chunk;
    EXPECT_EQ(pieces("\x1A", 159, chunk), V{}) << chunk;
    EXPECT_EQ(pieces("\r\r\r", 159, chunk), V{}) << chunk;
    EXPECT_EQ(pieces(long_line, 159, chunk),
              (V{std::string(159, 'a'), std::string(41, 'a') + "\n"}))
        << chunk;
    EXPECT_EQ(pieces(std::string(159, 'b') + "\n", 159, chunk), (V{std::string(159, 'b'), "\n"}))
        << chunk;
    EXPECT_EQ(pieces(std::string("a\0b\n", 4), 159, chunk), (V{std::string("a\0b\n", 4)})) << chunk;
    EXPECT_EQ(pieces(long_line, static_cast<std::size_t>(-1), chunk), (V{long_line})) << chunk;
  }
}

// Runs of whole lines without '%' come out as they stand; the pieces in between as before.
TEST(DosText, WholeLinesWithout) {
  const std::string text = "ab\r\ncd\r\n%x\r\nef\ngh\r\nij";
  for (std::size_t chunk : {1u, 3u, 1000u}) {
    auto f = memory_file(text, chunk);
    DosTextReader r(*f, 64);
    std::string got;
    for (;;) {
      const auto [lines, dos] = r.whole_lines_without('%');
      if (!lines.empty()) {
        got += std::string(dos ? "[dos:" : "[raw:") + std::string(lines) + "]";
        continue;
      }
      std::string_view piece = r.next(159);
      if (piece.empty()) break;
      got += "(" + std::string(piece) + ")";
    }
    if (chunk == 1000u) {
      EXPECT_EQ(got, "[dos:ab\r\ncd\r\n](%x\n)[raw:ef\ngh\r\n](ij)") << chunk;
    }
    // However the reads fall, the text is the same.
    std::string flat;
    for (char c : got) {
      if (c != '[' && c != ']' && c != '(' && c != ')') flat += c;
    }
    std::erase(flat, '\r');
    for (const char* tag : {"dos:", "raw:"}) {
      for (std::size_t at; (at = flat.find(tag)) != std::string::npos;) flat.erase(at, 4);
    }
    EXPECT_EQ(flat, "ab\ncd\n%x\nef\ngh\nij") << chunk;
  }
}

// Whether whole lines are DOS text already, against the plain definition, on texts of every
// length around the 16- and 64-byte steps with one CR or LF put anywhere.
TEST(DosText, TellsDosTextByTheDefinition) {
  const auto dos = [](std::string_view t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
      if ((t[i] == '\n') != (i > 0 && t[i - 1] == '\r')) return false;
    }
    return t.empty() || t.back() != '\r';
  };
  std::string base;
  while (base.size() < 300) base += "line of text\r\n";
  // Both ways: 32 bytes at a time where the processor has AVX2, and 16.
  const bool wide = wide_scans();
  for (const bool w : {wide, false}) {
    wide_scans() = w;
    for (std::size_t size : {2u, 15u, 16u, 17u, 63u, 64u, 65u, 66u, 129u, 200u, 257u, 300u}) {
      for (std::size_t at = 0; at + 1 < size; ++at) {
        for (char c : {'\r', '\n', 'x'}) {
          std::string text = base.substr(0, size - 1) + "\n";
          text[at] = c;
          auto f = memory_file(text);
          DosTextReader r(*f, 512);
          const auto [lines, as_dos_text] = r.whole_lines_without('%');
          EXPECT_EQ(as_dos_text, dos(lines)) << size << " " << at << " " << int{c} << " " << w;
        }
      }
    }
  }
  wide_scans() = wide;
}

// The whole lines buffered, as they stand, reading on once when the first is not wholly
// buffered; nothing in the middle of a line, nor for a last line without its line feed.
TEST(DosText, BufferedLines) {
  auto f = memory_file("ab\r\ncd\nef" + std::string(40, 'g') + "\nlast", 8);
  DosTextReader r(*f, 32);
  EXPECT_EQ(r.buffered_lines().view(), "ab\r\ncd\n");  // of the first read's 8 bytes
  r.skip(4);
  EXPECT_EQ(r.buffered_lines().view(), "cd\n");
  r.skip(3);
  EXPECT_EQ(r.buffered_lines().view(), "");  // read on once, and the line goes on
  EXPECT_EQ(r.next(5), "efggg");
  EXPECT_EQ(r.buffered_lines().view(), "");  // in the middle of a line
  EXPECT_EQ(r.next(100), std::string(37, 'g') + "\n");
  EXPECT_EQ(r.buffered_lines().view(), "");  // the last line has no line feed
  EXPECT_EQ(r.next(100), "last");
}

// Room to write into: after what is buffered, flushing first when needed; none for more than
// the buffer holds.
TEST(DosText, RoomToWriteInto) {
  MemoryFileSystem fs;
  auto out = fs.open_write("o", nullptr);
  FileSink sink(*out);
  DosTextWriter w(sink, 8);
  EXPECT_TRUE(w.write_verbatim("abc"));
  char* p = w.room(5);
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "defgh", 5);
  w.advance(p + 5);
  p = w.room(4);  // flushes "abcdefgh" first
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "ij", 2);
  w.advance(p + 2);
  EXPECT_EQ(w.room(9), nullptr);
  EXPECT_TRUE(w.flush());
  EXPECT_TRUE(out->close());
  EXPECT_EQ(fs.files["o"], "abcdefghij");
}

TEST(DosText, WritesCrBeforeEveryLineFeed) {
  MemoryFileSystem fs;
  {
    auto out = fs.open_write("o", nullptr);
    FileSink sink(*out);
    DosTextWriter w(sink, 8);
    EXPECT_TRUE(w.write("a\nb"));
    EXPECT_TRUE(w.write("\n\n\n\n\n"));
    EXPECT_TRUE(w.write(std::string(20, 'x') + "\r"));
    EXPECT_TRUE(w.flush());
    EXPECT_TRUE(out->close());
  }
  EXPECT_EQ(fs.files["o"], "a\r\nb\r\n\r\n\r\n\r\n\r\n" + std::string(20, 'x') + "\r");
}

TEST(DosText, AFailedWriteSticks) {
  MemoryFileSystem fs;
  fs.fail_writes = true;
  auto out = fs.open_write("o", nullptr);
  FileSink sink(*out);
  DosTextWriter w(sink, 8);
  EXPECT_TRUE(w.write("abc"));  // still buffered
  EXPECT_FALSE(w.write(std::string(20, 'x')));
  EXPECT_FALSE(w.flush());
}

}  // namespace
}  // namespace tolvek
