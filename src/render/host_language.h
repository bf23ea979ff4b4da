// The host's own macro language as a chain's screen can show it: the |@X codes (also written as
// the byte 0x0F, any byte and X), the |{...} expressions over the caller's record and the board,
// in the host's formats. What only the running host knows (the current sub, directory and
// conference, the message base, pauses) shows as nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "expand/macros.h"
#include "host/screen_data.h"
#include "render/host_expression.h"

namespace tolvek {

// What a |@X code is to a chain.
enum class MacroCode : std::uint8_t {
  value,      // a value of the records, the board or the clock
  host_only,  // the running host's state: shows nothing here
  unknown,    // no code: the host shows nothing
};
MacroCode macro_code(char code);

class HostLanguage {
 public:
  // `random` gives a number below its argument (the system's own generator by default).
  HostLanguage(const ValueContext& values, const ScreenData& screen, bool ansi,
               std::function<std::size_t(std::size_t)> random = {});
  // The same, the board's files read only when a code first needs them.
  HostLanguage(const ValueContext& values, std::function<ScreenData()> read_screen, bool ansi,
               std::function<std::size_t(std::size_t)> random = {});

  // The text of |@X: empty for what only the host knows and for no code. Valid until the next
  // call.
  std::string_view macro(char code) const;
  // The expression between |{ and }. Valid until the next call.
  const Evaluated& expression(std::string_view inner) const;
  // The value of user.NAME or bbs.NAME.
  Attribute attribute(std::string_view object, std::string_view name) const;

  // The caller's screen height: a cursor position goes no lower.
  int screen_lines() const;

 private:
  std::string macro_now(char code) const;
  const ScreenData& screen() const;

  ValueContext values_;
  std::function<ScreenData()> read_screen_;
  mutable std::optional<ScreenData> screen_;
  ExpressionContext ctx_;
  // What a run shows again and again, worked out once: the codes and expressions that do not
  // read the clock or choose at random, up to a bound.
  static constexpr std::size_t kRemembered = 4096;
  mutable std::vector<std::optional<std::string>> macros_;  // by code, once one is asked
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  mutable std::unordered_map<std::string, Evaluated, TextHash, std::equal_to<>> expressions_;
  mutable std::string clock_text_;  // a clock code's text, read afresh
  mutable Evaluated chosen_;        // a random choice's, made afresh
};

}  // namespace tolvek
