// WWIV colour codes turned into ANSI colour, as the host's own display shows a file to the
// caller: heart codes (Ctrl-C and a character: colour N of the caller's colour set) and pipe
// codes (|#N the same, |NN a fixed foreground or background).
//
// The rules work on the output text line by line: no code spans a line end. An attribute is a
// PC text attribute (foreground bits 0-2, bright 3, background 4-6, blink 7); each change is
// written as one complete SGR sequence, since the terminal's state at the start is unknown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "host/host_data.h"
#include "io/sink.h"
#include "platform/files.h"

namespace tolvek {

// The colours of the caller on line.
struct CallerColours {
  // The attribute of each of the caller's colours 0 to 9.
  std::array<std::uint8_t, 10> colours{};
  // The caller's terminal takes ANSI. Without it the codes are removed and nothing is written
  // in their place.
  bool ansi = false;
};

// The colours the host uses for the caller whose record `host` holds: `colors` on a WWIV 5
// board; on a 4.x board `colors` when the record says the terminal takes colour, else
// `bwcolors`.
CallerColours caller_colours(const HostData& host);

// The SGR sequence of an attribute: ESC[0;3f;4b, then ;1 when bright and ;5 when blinking, m.
std::string sgr(std::uint8_t attribute);

// Renders the codes of one output, written to it in any number of pieces: a code cut between
// two pieces is finished by the next.
class ColourRenderer {
 public:
  explicit ColourRenderer(const CallerColours& colours) : colours_(colours) {}

  // The room that rendering `n` bytes may need: a byte gives at most 15 (a line feed after a
  // colour sequence), a code begun in the bytes before at most 16 more, and a sequence is
  // copied as a 16-byte block.
  static constexpr std::size_t room(std::size_t n) { return 16 * n + 32; }
  static constexpr std::size_t kFinishRoom = 48;

  // Renders the output's next bytes into `out`, which has room(text.size()) bytes; returns the
  // end of what it wrote.
  char* render(std::string_view text, char* out);
  // The end of the output, into kFinishRoom bytes: a code left open is finished, and a screen
  // that changed colour ends with ESC[0m.
  char* finish(char* out);
  // The same, appended to a string.
  void render(std::string_view text, std::string& out);
  void finish(std::string& out);

 private:
  // Writes the code that begins at q (a Ctrl-C or '|', `size` bytes on) and returns the bytes
  // it takes; 0 when bytes that may still come (`more`) could change it.
  std::size_t code(const char* q, std::size_t size, bool more, char*& out);
  char* system_colour(std::uint8_t attribute, char* out);  // a heart code or |#N
  char* pipe_colour(unsigned value, char* out);            // |N or |NN
  char* set(std::uint8_t attribute, char* out);

  CallerColours colours_;
  char carry_[2] = {};  // a code cut by the end of the bytes so far
  std::uint8_t carry_size_ = 0;
  std::uint8_t current_ = 7;   // what the pipe codes' background and foreground are kept from
  bool first_code_ = true;     // no code of the output seen yet
  bool line_changed_ = false;  // a heart code or |#N changed the colour on this line
  bool wrote_sequence_ = false;
};

// The stage of /A: the output's bytes rendered for the caller on their way into it. A value's
// codes are rendered as the template's are, as the host renders them.
class ColourStage final : public Sink {
 public:
  ColourStage(WriteFile& to, const CallerColours& colours)
      : Sink(false), to_(to), renderer_(colours) {}
  bool write(std::string_view text, std::span<const ValueSpan> values) override;
  bool close() override;

 private:
  static constexpr std::size_t kSlice = 64 * 1024;  // rendered at a time
  WriteFile& to_;
  ColourRenderer renderer_;
  // Left uninitialised: only the pages that rendering writes are ever touched.
  std::unique_ptr<char[]> buffer_{new char[ColourRenderer::room(kSlice)]};
};

}  // namespace tolvek
