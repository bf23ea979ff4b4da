// Where the engine takes macro values from, and the run's fixed values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/slack.h"
#include "expand/macros.h"

namespace tolvek {

// The values the engine puts in place of macros. The board's own come from HostValues; a tool
// that looks at how a line expands (lint) passes values of its own.
class MacroValues {
 public:
  virtual ~MacroValues() = default;
  // The value of the macro at list position `macro`, now.
  virtual std::string value(std::size_t macro) = 0;
  // Whether value() gives the same text all run long: it is then asked once, the first time
  // the engine wants it.
  virtual bool fixed(std::size_t macro) const = 0;
  // The number of a macro that shows a fraction (shows_fraction), for a format's precision.
  virtual double number(std::size_t macro) = 0;
};

// The board's values: the host's records, the clock and the disks.
class HostValues final : public MacroValues {
 public:
  explicit HostValues(const ValueContext& ctx) : ctx_(ctx) {}
  std::string value(std::size_t macro) override { return macro_value(kMacros[macro], ctx_); }
  bool fixed(std::size_t macro) const override { return kMacros[macro].fixed(); }
  double number(std::size_t macro) override { return macro_number(kMacros[macro], ctx_); }

 private:
  ValueContext ctx_;
};

// The fixed values, each asked the first time it is wanted (a screen shows a few of them) and
// kept with its slack after it, so that the one-pass way copies a short one as one block.
class FixedValues {
 public:
  explicit FixedValues(MacroValues& values);
  FixedValues(const FixedValues&) = delete;
  FixedValues& operator=(const FixedValues&) = delete;

  bool fixed(std::size_t macro) const { return fixed_[macro]; }
  // Whether any fixed value may hold the host's codes (a '|' or a 0x0F byte; the others never
  // do): all of them asked, once.
  bool any_coded() const;
  // A fixed macro's value; empty for the others.
  PaddedText value(std::size_t macro) const {
    if (!known_[macro]) learn(macro);
    return text_[macro];
  }

 private:
  void learn(std::size_t macro) const;

  MacroValues& values_;
  std::array<bool, kMacroCount> fixed_{};
  // What is asked so far, in blocks that never move.
  mutable std::array<bool, kMacroCount> known_{};
  mutable std::array<PaddedText, kMacroCount> text_{};
  mutable std::vector<std::unique_ptr<char[]>> blocks_;
  mutable int any_coded_ = -1;    // not asked yet
  mutable char* free_ = nullptr;  // in the last block, with room_ bytes after it
  mutable std::size_t room_ = 0;
};

}  // namespace tolvek
