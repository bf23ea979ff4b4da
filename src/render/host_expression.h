// The host's expressions, |{...}: a value of the caller's record or the board (|{user.name},
// |{bbs.name, "<20"}), a condition's text (|{if "user.sl >= 50", "yes", "no"}, |{yesno ...}),
// a random choice and the screen effects. One grammar: the tokens as the host reads them (texts
// in double quotes, numbers, names, everything else between them skipped), a condition as
// comparisons joined by && and ||.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tolvek {

// A value the expressions compare and show: a number, a text, a yes-or-no, or the access
// letters (A-P) of the caller's record.
struct LanguageValue {
  enum class Type : std::uint8_t { number, text, boolean, letters };
  Type type = Type::text;
  std::int64_t number = 0;  // a number, a yes-or-no (0 or 1), the letters as bits (A = 1)
  std::string text;         // a text

  static LanguageValue of(std::int64_t n) { return {Type::number, n, {}}; }
  static LanguageValue of(std::string s) { return {Type::text, 0, std::move(s)}; }
  static LanguageValue of_boolean(bool b) { return {Type::boolean, b ? 1 : 0, {}}; }
  static LanguageValue of_letters(std::uint16_t bits) { return {Type::letters, bits, {}}; }
  // As the host shows it: "true"/"false" for a yes-or-no, "Ar(AB)" for letters.
  std::string shown() const;
};

// What an object.attribute name gives.
struct Attribute {
  enum class State : std::uint8_t { known, host_only, unknown };
  State state = State::unknown;
  LanguageValue value;
};

// Where the expressions take their values from, and the caller's terminal.
struct ExpressionContext {
  std::function<Attribute(std::string_view object, std::string_view name)> attribute;
  std::function<std::size_t(std::size_t n)> random;  // a number below n
  std::string yes = "Yes", no = "No";                // yesno's texts
  bool ansi = true;
};

// What an expression shows.
struct Evaluated {
  enum class Kind : std::uint8_t {
    value,       // a value of the records: its colour codes are rendered, nothing else
    text,        // the template's own text (a condition's, a choice): read again as template text
    nothing,     // shows nothing
    as_written,  // not understood: the expression stays as the template writes it
  };
  Kind kind = Kind::nothing;
  std::string text;
  // Why it shows nothing or stays as written ("only the host knows user.validated", "user.nosuch
  // is no attribute"): for tolvek-lint.
  std::string problem;
};

// The expression between |{ and }.
Evaluated evaluate_expression(std::string_view inner, const ExpressionContext& ctx);

// A condition of the host's access language ("user.sl >= 50 && user.age < 30"): true, false, or
// none when it does not parse or names an attribute that is unknown (`problem` says which) or
// only the host knows (`host_only` set).
std::optional<bool> evaluate_condition(std::string_view condition, const ExpressionContext& ctx,
                                       std::string* problem = nullptr, bool* host_only = nullptr);

// The host's masks: [fill][<>^]width, as "<20", "*>5", "^16", "8" (a width alone aligns left).
// A longer text is cut to the width; no width is more than 255 (a screen row's most).
std::string apply_mask(std::string text, std::string_view mask);

}  // namespace tolvek
