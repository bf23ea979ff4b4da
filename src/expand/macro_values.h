// Where the engine takes macro values from, and the run's fixed values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
  // Whether value() gives the same text all run long: it is then asked once, when the engine
  // is built.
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

// The fixed values, asked once, each with its slack, so that the one-pass way copies a short one
// as one block.
class FixedValues {
 public:
  explicit FixedValues(MacroValues& values);
  FixedValues(const FixedValues&) = delete;
  FixedValues& operator=(const FixedValues&) = delete;

  bool fixed(std::size_t macro) const { return fixed_[macro]; }
  // A fixed macro's value; empty for the others.
  PaddedText value(std::size_t macro) const {
    return PaddedText({text_.data() + at_[macro], size_[macro]});
  }

 private:
  std::string text_;
  std::array<std::uint32_t, kMacroCount> at_{}, size_{};
  std::array<bool, kMacroCount> fixed_{};
};

}  // namespace tolvek
