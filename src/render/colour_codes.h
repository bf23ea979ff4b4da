// WWIV colour codes turned into ANSI colour, as the host's own display shows a file to the
// caller: heart codes (Ctrl-C and a character: colour N of the caller's colour set) and pipe
// codes (|#N the same, |NN a fixed foreground or background). With the host's language, also
// its |@X codes, |{...} expressions and |[ cursor codes in the template's own text.
//
// The rules work on the output text line by line: no code spans a line end. An attribute is a
// PC text attribute (foreground bits 0-2, bright 3, background 4-6, blink 7); each change is
// written as one complete SGR sequence, since the terminal's state at the start is unknown. The
// template's own SGR sequences change the colour as the host's screen model follows them, so a
// code after them writes the colour it names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_data.h"
#include "io/sink.h"
#include "platform/files.h"

namespace tolvek {

class HostLanguage;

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

// Bytes rendered, in a buffer that grows as they need; only the bytes written are touched.
class RenderBuffer {
 public:
  char* begin() { return data_.get(); }
  char* end() { return data_.get() + capacity_; }
  // Room for n more bytes at `at` (a place in the buffer): the same place, moved with the
  // buffer when it grows.
  char* room(char* at, std::size_t n) {
    if (static_cast<std::size_t>(capacity_ - (at - data_.get())) >= n) return at;
    return grow(at, n);
  }

 private:
  char* grow(char* at, std::size_t n);
  std::unique_ptr<char[]> data_;
  std::ptrdiff_t capacity_ = 0;
};

// Renders the codes of one output, written to it in any number of pieces: a code cut between
// two pieces is finished by the next.
class ColourRenderer {
 public:
  // With `language`, the host's language in the template's own text is shown too.
  explicit ColourRenderer(const CallerColours& colours, const HostLanguage* language = nullptr)
      : colours_(colours), language_(language) {}

  // Renders the output's next bytes into `out` from its start; `values` are the stretches of
  // them that values gave (the host's language is never read in them). Returns the end of what
  // it wrote.
  char* render(std::string_view text, std::span<const ValueSpan> values, RenderBuffer& out);
  // The end of the output: a code left open is finished, and a screen that changed colour ends
  // with ESC[0m.
  char* finish(RenderBuffer& out);
  // Whether the bytes render as they stand (no code, nothing to finish before them): they need
  // not be copied then.
  bool as_they_stand(std::string_view text) const;
  // The same, appended to a string; no values.
  void render(std::string_view text, std::string& out);
  void finish(std::string& out);

  // A code that is not finished within this many bytes is no code.
  static constexpr std::size_t kLongestCode = 1024;

 private:
  class Values;
  const char* render_bytes(const char* p, const char* end, Values& values, bool more,
                           RenderBuffer& buf, char*& out, int depth);
  template <class Blocks>
  const char* render_bytes_with(const char* p, const char* end, Values& values, bool more,
                                RenderBuffer& buf, char*& out, int depth);
  // Where the processor has AVX2 (only defined there).
  const char* render_bytes_wide(const char* p, const char* end, Values& values, bool more,
                                RenderBuffer& buf, char*& out, int depth);
  // Each takes the code at q and returns the bytes it took; 0 when bytes that may still come
  // (`more`) could change it.
  std::size_t code(const char* q, const char* end, Values& values, bool more, RenderBuffer& buf,
                   char*& out, int depth);
  std::size_t language_code(const char* q, const char* end, Values& values, bool more,
                            RenderBuffer& buf, char*& out, int depth);
  std::size_t escape(const char* q, const char* end, bool more, RenderBuffer& buf, char*& out);
  std::size_t cursor(const char* q, const char* end, bool more, RenderBuffer& buf, char*& out);
  void keep_tail(std::string_view text, std::span<const ValueSpan> values, std::size_t from);
  void text_of(std::string_view text, bool value, RenderBuffer& buf, char*& out, int depth);
  // The colour as the codes so far leave it, in one word: the loop over the bytes keeps a copy
  // in a register (the bytes it writes could be any member's), and hands it back before the
  // rare codes.
  class Pen {
   public:
    // What the pipe codes' background and foreground are kept from.
    unsigned attribute() const { return bits_ & 0xFFu; }
    // Whether the terminal is known to show `attribute` (nothing is, at first).
    bool shows(unsigned attribute) const { return (bits_ & (kUnknown | 0xFFu)) == attribute; }
    void take(unsigned attribute) { bits_ = (bits_ & ~(kUnknown | 0xFFu)) | attribute; }
    // From an SGR sequence of the template's own: an attribute, and whether the colour is known.
    void follow(unsigned attribute, bool known) {
      bits_ = (bits_ & ~(kUnknown | 0xFFu)) | attribute | (known ? 0 : kUnknown);
    }
    bool known() const { return (bits_ & kUnknown) == 0; }
    // A heart code or |#N changed the colour on this line.
    bool line_changed() const { return (bits_ & kLineChanged) != 0; }
    void set_line_changed(bool changed) {
      bits_ = changed ? bits_ | kLineChanged : bits_ & ~kLineChanged;
    }
    bool wrote_sequence() const { return (bits_ & kWroteSequence) != 0; }
    void set_wrote_sequence(bool wrote) {
      bits_ = wrote ? bits_ | kWroteSequence : bits_ & ~kWroteSequence;
    }

   private:
    static constexpr unsigned kUnknown = 0x100, kLineChanged = 0x200, kWroteSequence = 0x400;
    unsigned bits_ = kUnknown | 7;
  };
  std::size_t colour_code(Pen& pen, const char* q, char*& out);      // 3 bytes there; 0: no code
  char* system_colour(Pen& pen, std::uint8_t attribute, char* out);  // a heart code or |#N
  char* pipe_colour(Pen& pen, unsigned value, char* out);            // |N or |NN
  char* set(Pen& pen, std::uint8_t attribute, char* out) const;
  void select_graphic_rendition(std::string_view parameters);

  CallerColours colours_;
  const HostLanguage* language_;
  std::string tail_;  // the bytes from a code cut by the end of the bytes so far
  std::vector<ValueSpan> tail_values_;
  Pen pen_;
};

// The stage of /A: the output's bytes rendered for the caller on their way into it. A value's
// colour codes are rendered as the template's are, as the host renders them; the host's
// language, with `language`, only in the template's own text (the values that may hold it are
// told apart: those with a '|' or a 0x0F byte).
class ColourStage final : public Sink {
 public:
  ColourStage(WriteFile& to, const CallerColours& colours, const HostLanguage* language = nullptr)
      : Sink(language ? ToldValues::with_codes : ToldValues::none),
        to_(to),
        renderer_(colours, language) {}
  bool write(std::string_view text, std::span<const ValueSpan> values) override;
  bool close() override;

 private:
  static constexpr std::size_t kSlice = 64 * 1024;  // rendered at a time
  WriteFile& to_;
  ColourRenderer renderer_;
  RenderBuffer buffer_;
  std::vector<ValueSpan> slice_values_;
};

}  // namespace tolvek
