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
#include <string>
#include <string_view>

#include "host/host_data.h"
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

  // Appends the rendering of the output's next bytes to `out`.
  void render(std::string_view text, std::string& out);
  // The end of the output: a code left open is finished, and a screen that changed colour
  // ends with ESC[0m.
  void finish(std::string& out);

 private:
  enum class State : std::uint8_t { text, heart, pipe, pipe_hash, pipe_digit };

  void system_colour(std::uint8_t attribute, std::string& out);  // a heart code or |#N
  void pipe_colour(unsigned value, std::string& out);             // |N or |NN
  void set(std::uint8_t attribute, std::string& out);
  // Handles the byte after a code that it does not belong to.
  void code_ended(std::string& out);

  CallerColours colours_;
  State state_ = State::text;
  unsigned digit_ = 0;          // the first digit of |NN
  std::uint8_t current_ = 7;    // what the pipe codes' background and foreground are kept from
  bool first_code_ = true;      // no code of the output seen yet
  bool line_changed_ = false;   // a heart code or |#N changed the colour on this line
  bool wrote_sequence_ = false;
};

// An output written through a ColourRenderer into another output.
class ColouredOutput final : public WriteFile {
 public:
  ColouredOutput(std::unique_ptr<WriteFile> to, const CallerColours& colours)
      : to_(std::move(to)), renderer_(colours) {}
  bool write(const char* data, std::size_t n) override;
  bool close() override;

 private:
  std::unique_ptr<WriteFile> to_;
  ColourRenderer renderer_;
  std::string rendered_;
};

// A file system whose outputs, standard output included, are coloured for the caller.
class ColouredOutputs final : public FileSystem {
 public:
  ColouredOutputs(FileSystem& fs, const CallerColours& colours) : fs_(fs), colours_(colours) {}
  std::unique_ptr<ReadFile> open_read(const std::string& name) override {
    return fs_.open_read(name);
  }
  std::unique_ptr<WriteFile> open_write(const std::string& name, const ReadFile* source) override;
  std::unique_ptr<WriteFile> open_standard_output() override;
  std::optional<std::string> env(const char* name) override { return fs_.env(name); }
  std::string absolute(const std::string& name) override { return fs_.absolute(name); }

 private:
  FileSystem& fs_;
  CallerColours colours_;
};

}  // namespace tolvek
