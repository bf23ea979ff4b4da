// Where a DosTextWriter's bytes go: the output itself, or a stage that stands before it and is
// told which of the bytes the template's own text gave and which a macro's value gave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/files.h"

namespace tolvek {

// The bytes of a write that one macro's value gave: [begin, end) of them.
struct ValueSpan {
  std::size_t begin, end;
  bool typed;  // the caller's own typed text (a name, a note ...)
};

// Which values a stage is told of: all, or only those that hold a '|' or a 0x0F byte (where the
// host's own codes begin: a value without them can hold none).
enum class ToldValues : std::uint8_t { none, all, with_codes };

class Sink {
 public:
  virtual ~Sink() = default;
  // The output's next bytes (DOS text); `values`, in order, the stretches of them that values
  // gave, the rest being the template's own text. A sink that does not tell values apart is
  // handed none.
  virtual bool write(std::string_view text, std::span<const ValueSpan> values) = 0;
  // The end of the output: false when it could not be put in place.
  virtual bool close() = 0;
  bool tells_values() const { return told_ != ToldValues::none; }
  ToldValues told_values() const { return told_; }

 protected:
  explicit Sink(bool tells_values) : told_(tells_values ? ToldValues::all : ToldValues::none) {}
  explicit Sink(ToldValues told) : told_(told) {}

 private:
  ToldValues told_;
};

// The output itself, nothing between: no values told apart.
class FileSink final : public Sink {
 public:
  explicit FileSink(WriteFile& file) : Sink(false), file_(file) {}
  bool write(std::string_view text, std::span<const ValueSpan>) override {
    return file_.write(text.data(), text.size());
  }
  bool close() override { return file_.close(); }

 private:
  WriteFile& file_;
};

}  // namespace tolvek
