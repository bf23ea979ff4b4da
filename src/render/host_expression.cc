/*
 * Turns the inside of one host expression into the text to show for it, with a kind that tells
 * plain text, an attribute's value, nothing and "as written" apart, and a reason when it could not
 * be evaluated. evaluate_expression splits the expression into tokens and takes the leading name
 * as a function or else as an attribute to ask the context for. The if and yesno functions hand
 * their first text to Condition, a second parser that reads that text character by character and
 * does not use the tokens. Attribute values and random picks come from the ExpressionContext, and
 * nothing is kept from one call to the next.
 */
#include "render/host_expression.h"

#include <algorithm>
#include <vector>

#include "base/ascii.h"

namespace tolvek {

namespace {
bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_name_char(char c) {
  return is_alpha(c) || c == '.' || c == '_';
}
bool is_space(char c) {
  return c == ' ' || c == '\t';
}
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}
// Leading digits as a number (none give 0), as the host converts its arguments.
std::int64_t leading_number(std::string_view s) {
  // The bound is tested before each digit is added, so at most nine significant digits count and
  // the result fits a 32-bit int: "12345678901" gives 123456789. A sign or a blank in front ends
  // the loop at once and gives 0.
  std::int64_t n = 0;
  for (std::size_t i = 0; i < s.size() && is_digit(s[i]) && n < 100000000; ++i)
    n = n * 10 + (s[i] - '0');
  return n;
}

// A number written in a condition, as the host reads it: every digit, the value held to a 32-bit
// int's largest; a number past a 64-bit int's range is 0.
std::int64_t number_literal(std::string_view digits) {
  constexpr std::uint64_t kLargest = 0x7FFFFFFFFFFFFFFF;
  std::uint64_t n = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before the multiplication, so n * 10 + digit cannot pass kLargest. With n at
    // 922337203685477580 a next digit 7 still fits, while 8 returns 0.
    if (n > (kLargest - digit) / 10) return 0;
    n = n * 10 + digit;
  }
  return static_cast<std::int64_t>(std::min<std::uint64_t>(n, 0x7FFFFFFF));
}

// The host reckons in 32-bit ints, whose sums and products wrap around.
std::int64_t host_int(std::uint64_t n) {
  // Keeps the low 32 bits and reads them as signed: 2147483648 becomes -2147483648. The unsigned
  // parameter lets callers add, subtract and multiply without signed overflow, which is undefined
  // in C++, and the low 32 bits come out the same.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
}
std::int64_t host_quotient(std::int64_t a, std::int64_t b) {
  // Both operands are cut to 32 bits before the zero test, so a larger value that wraps to 0
  // counts as 0 too. The division truncates toward zero: -7 / 2 is -3.
  const auto x = static_cast<std::int32_t>(host_int(static_cast<std::uint64_t>(a)));
  const auto y = static_cast<std::int32_t>(host_int(static_cast<std::uint64_t>(b)));
  if (y == 0) return 0;  // (the host stops on it)
  // The lowest int divided by -1 does not fit an int, and C++ leaves that undefined. Negating
  // unsigned and wrapping gives -2147483648 again.
  if (y == -1) return host_int(0u - static_cast<std::uint64_t>(x));
  return x / y;
}

// A token of an expression, as the host reads them: a text in double quotes, a number, a name.
struct Token {
  enum class Type : std::uint8_t { text, number, name };
  Type type;
  std::string lexeme;  // a name lower-cased
  std::size_t end;     // where its raw text ends in the expression
};

// The tokens; none when a text's closing quote is missing.
std::optional<std::vector<Token>> tokenize(std::string_view s) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      const std::size_t close = s.find('"', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      // The lexeme leaves out both quotes, and end is one past the closing one. There is no
      // escape, so a text cannot hold a double quote.
      tokens.push_back({Token::Type::text, std::string(s.substr(i + 1, close - i - 1)), close + 1});
      i = close + 1;
    } else if (is_digit(c)) {
      std::size_t j = i;
      while (j < s.size() && is_digit(s[j])) ++j;
      tokens.push_back({Token::Type::number, std::string(s.substr(i, j - i)), j});
      i = j;
    } else if (is_name_char(c)) {
      // A digit ends a name here, while Condition::primary accepts digits after the first
      // character: "a.b2" is the name "a.b" and the number 2 in an expression, but a single name
      // in a condition.
      std::size_t j = i;
      while (j < s.size() && is_name_char(s[j])) ++j;
      tokens.push_back({Token::Type::name, lowered(s.substr(i, j - i)), j});
      i = j;
    } else {
      // A sign is skipped like a comma, so "-5" yields the number 5.
      ++i;  // blanks, commas and anything else between tokens
    }
  }
  return tokens;
}

// Bit 0 is A and bit 15 is P, so 5 gives "AC"; higher bits are not shown.
std::string letters_of(std::int64_t bits) {
  std::string s;
  for (int i = 0; i < 16; ++i)
    if (bits & (1 << i)) s.push_back(static_cast<char>('A' + i));
  return s;
}
// The inverse of letters_of, in either case: "ac" gives 5. Characters outside A to P add no bit,
// and a repeated letter changes nothing.
std::uint16_t bits_of(std::string_view letters) {
  std::uint16_t bits = 0;
  for (const char c : letters) {
    const char u = c >= 'a' && c <= 'p' ? static_cast<char>(c - 32) : c;
    if (u >= 'A' && u <= 'P') bits = static_cast<std::uint16_t>(bits | (1u << (u - 'A')));
  }
  return bits;
}

// Splits "user.name" at its last dot.
std::pair<std::string_view, std::string_view> object_and_name(std::string_view full) {
  // Without a dot the object is empty and the whole is the name; "a.b.c" gives "a.b" and "c". Both
  // views point into `full`, which must outlive them.
  const std::size_t dot = full.rfind('.');
  if (dot == std::string_view::npos) return {std::string_view(), full};
  return {full.substr(0, dot), full.substr(dot + 1)};
}

// The objects whose values only the running host has: the message base, the current sub, the
// networks.
bool host_only_object(std::string_view object) {
  return object == "msg" || object == "cursub" || object == "net";
}

// The conditions' parser: recursive descent over the text, evaluating as it goes.
class Condition {
 public:
  // Holds a view of the text and a reference to the context, so both must outlive the object. The
  // grammar goes from loosest to tightest: ||, &&, one comparison, + and -, * and /, then a value
  // or a parenthesis.
  Condition(std::string_view text, const ExpressionContext& ctx) : s_(text), ctx_(ctx) {}

  std::optional<bool> run(std::string* problem, bool* host_only) {
    std::optional<LanguageValue> v = disjunction();
    skip();
    // Text left over after a complete condition is an error. This is what rejects a chained
    // comparison: "1 < 2 < 3" stops before the second <.
    if (v && at_ != s_.size())
      fail("the condition does not parse after \"" + std::string(s_.substr(0, at_)) + "\"");
    if (problem) *problem = problem_;
    if (host_only) *host_only = host_only_;
    // Must come before *v is read: each empty result starts in primary, which calls fail first, so
    // ok_ still being true means v holds a value.
    if (!ok_) return std::nullopt;
    return truth(*v);
  }

 private:
  // A text is true only when it reads "true" in any case, so '1' and 'yes' are false. Letters on
  // their own are false too; they count only through == and !=.
  static bool truth(const LanguageValue& v) {
    switch (v.type) {
      case LanguageValue::Type::text:
        return equal_ignoring_case(v.text, "true");
      case LanguageValue::Type::number:
      case LanguageValue::Type::boolean:
        return v.number != 0;
      case LanguageValue::Type::letters:
        return false;
    }
    return false;
  }
  static std::int64_t number_of(const LanguageValue& v) {
    return v.type == LanguageValue::Type::text ? leading_number(v.text) : v.number;
  }

  void fail(std::string why) {
    // The first reason is kept, as the one nearest the cause.
    if (ok_) problem_ = std::move(why);
    ok_ = false;
  }
  void skip() {
    while (at_ < s_.size() && is_space(s_[at_])) ++at_;
  }
  bool take(std::string_view op) {
    // Blanks are skipped even when the operator does not match, so a failed take may move at_, but
    // only over blanks.
    skip();
    if (s_.substr(at_, op.size()) != op) return false;
    at_ += op.size();
    return true;
  }

  std::optional<LanguageValue> disjunction() {
    std::optional<LanguageValue> l = conjunction();
    while (l && take("||")) {
      // The right side is parsed and evaluated even when the left already decides the result,
      // because evaluation is what moves at_ forward. An unknown name on the right therefore fails
      // the condition even after a true left side; && works the same way.
      const std::optional<LanguageValue> r = conjunction();
      if (!r) return r;
      l = LanguageValue::of_boolean(truth(*l) || truth(*r));
    }
    return l;
  }
  std::optional<LanguageValue> conjunction() {
    std::optional<LanguageValue> l = comparison();
    while (l && take("&&")) {
      const std::optional<LanguageValue> r = comparison();
      if (!r) return r;
      l = LanguageValue::of_boolean(truth(*l) && truth(*r));
    }
    return l;
  }
  std::optional<LanguageValue> comparison() {
    std::optional<LanguageValue> l = sum();
    if (!l) return l;
    // The two-character operators come first: were ">" tried before ">=", the "=" would be left
    // for sum, which cannot read it.
    static constexpr std::string_view kOps[] = {"==", "!=", ">=", "<=", ">", "<"};
    for (const std::string_view op : kOps) {
      if (!take(op)) continue;
      const std::optional<LanguageValue> r = sum();
      if (!r) return r;
      return LanguageValue::of_boolean(compare(*l, op, *r));
    }
    return l;
  }
  // As the host compares: in the left side's type.
  static bool compare(const LanguageValue& l, std::string_view op, const LanguageValue& r) {
    const bool equal_test = op == "==" || op == "!=";
    bool result = false;
    switch (l.type) {
      case LanguageValue::Type::number: {
        // The right side becomes a number by its leading digits, so 5 == '05' holds. With the
        // sides exchanged, '05' == 5 compares the texts "05" and "5" and fails.
        const std::int64_t a = l.number, b = number_of(r);
        if (op == "==") result = a == b;
        if (op == "!=") result = a != b;
        if (op == ">=") return a >= b;
        if (op == "<=") return a <= b;
        if (op == ">") return a > b;
        if (op == "<") return a < b;
        return result;
      }
      case LanguageValue::Type::boolean:
        result = truth(l) == truth(r);
        break;
      case LanguageValue::Type::text:
        result = equal_ignoring_case(
            l.text, r.type == LanguageValue::Type::text ? r.text : std::to_string(number_of(r)));
        break;
      case LanguageValue::Type::letters: {
        // The caller holds a letter of those asked for, or none is asked for.
        const std::int64_t asked = r.type == LanguageValue::Type::text ? bits_of(r.text) : r.number;
        // One shared letter is enough: letters AC (5) against 'CD' (12) share C (4), so == holds
        // and != does not.
        result = asked == 0 || (l.number & asked) != 0;
        break;
      }
    }
    if (!equal_test) return false;  // an order is only for numbers
    return op == "==" ? result : !result;
  }
  std::optional<LanguageValue> sum() {
    // The loop works from the left, so 10 - 3 - 2 is 5. The left side's type decides the
    // operation, and a minus after anything but a number gives false instead of an error.
    std::optional<LanguageValue> l = product();
    while (l) {
      const bool plus = take("+");
      if (!plus && !take("-")) break;
      const std::optional<LanguageValue> r = product();
      if (!r) return r;
      if (l->type == LanguageValue::Type::number)
        l = LanguageValue::of(host_int(plus ? static_cast<std::uint64_t>(l->number) +
                                                  static_cast<std::uint64_t>(number_of(*r))
                                            : static_cast<std::uint64_t>(l->number) -
                                                  static_cast<std::uint64_t>(number_of(*r))));
      else if (plus)
        l = LanguageValue::of(l->text + r->text);
      else
        l = LanguageValue::of_boolean(false);
    }
    return l;
  }
  std::optional<LanguageValue> product() {
    std::optional<LanguageValue> l = primary();
    while (l) {
      const bool times = take("*");
      if (!times && !take("/")) break;
      const std::optional<LanguageValue> r = primary();
      // A right side that fails to parse ends the whole condition, even when the left is no number
      // and the product would be false anyway.
      if (!r) return r;
      const std::int64_t b = number_of(*r);
      if (l->type != LanguageValue::Type::number)
        l = LanguageValue::of_boolean(false);
      else if (times)
        l = LanguageValue::of(
            host_int(static_cast<std::uint64_t>(l->number) * static_cast<std::uint64_t>(b)));
      else
        l = LanguageValue::of(host_quotient(l->number, b));
    }
    return l;
  }
  // Reads one value and leaves at_ just behind it. There is no unary minus, so "-1" ends in the
  // last failure below.
  std::optional<LanguageValue> primary() {
    skip();
    if (at_ >= s_.size()) {
      fail("the condition ends early");
      return std::nullopt;
    }
    const char c = s_[at_];
    if (c == '(') {
      ++at_;
      std::optional<LanguageValue> v = disjunction();
      // The closing parenthesis is looked for only after the inside has parsed; otherwise the
      // reason already recorded stands.
      if (v && !take(")")) {
        fail("a ( is not closed");
        return std::nullopt;
      }
      return v;
    }
    if (c == '\'' || c == '"') {
      // The text ends at the same quote that opened it, so the other kind may stand inside. A
      // condition given to if or yesno is itself in double quotes, which leaves single quotes for
      // its texts.
      const std::size_t close = s_.find(c, at_ + 1);
      if (close == std::string_view::npos) {
        fail("a text is not closed");
        return std::nullopt;
      }
      LanguageValue v = LanguageValue::of(std::string(s_.substr(at_ + 1, close - at_ - 1)));
      at_ = close + 1;
      return v;
    }
    if (is_digit(c)) {
      const std::size_t from = at_;
      while (at_ < s_.size() && is_digit(s_[at_])) ++at_;
      return LanguageValue::of(number_literal(s_.substr(from, at_ - from)));
    }
    if (is_name_char(c)) {
      const std::size_t from = at_;
      while (at_ < s_.size() && (is_name_char(s_[at_]) || is_digit(s_[at_]))) ++at_;
      const std::string full = lowered(s_.substr(from, at_ - from));
      if (full == "true" || full == "false") return LanguageValue::of_boolean(full == "true");
      const auto [object, name] = object_and_name(full);
      // The host-only objects are settled here, before the context is asked, just as
      // evaluate_expression does for a bare name.
      Attribute a = host_only_object(object) ? Attribute{Attribute::State::host_only, {}}
                                             : ctx_.attribute(object, name);
      if (a.state == Attribute::State::known) return std::move(a.value);
      if (a.state == Attribute::State::host_only) {
        // Lets choose tell a value that only the running host has from a mistake in the condition:
        // the first shows nothing, the second gives as_written.
        host_only_ = true;
        fail("only the host knows " + full);
      } else {
        fail(full + " is no attribute");
      }
      return std::nullopt;
    }
    fail(std::string("the condition does not parse at \"") + std::string(s_.substr(at_)) + "\"");
    return std::nullopt;
  }

  std::string_view s_;
  const ExpressionContext& ctx_;
  // The next character to read; it never passes s_.size(), which keeps the substr calls in range.
  std::size_t at_ = 0;
  bool ok_ = true;
  bool host_only_ = false;
  std::string problem_;
};

// The result for an expression that cannot be understood: an unclosed quote, wrong arguments or an
// unknown attribute.
Evaluated as_written(std::string problem) {
  return {Evaluated::Kind::as_written, {}, std::move(problem)};
}
// The result for an expression that is understood but puts no text on the screen here; a problem
// is given when only the host could supply the text.
Evaluated nothing(std::string problem = {}) {
  return {Evaluated::Kind::nothing, {}, std::move(problem)};
}

// A colour code of the caller's colour n, for the effects' text: only 0 to 9 are colours.
std::string colour_code(std::int64_t n) {
  // A number outside the range gives no code at all, so the text that follows keeps the colour in
  // force.
  if (n < 0 || n > 9) return {};
  return {'|', '#', static_cast<char>('0' + n)};
}

Evaluated choose(std::string_view condition, std::string yes, std::string no, const Token* mask,
                 const ExpressionContext& ctx) {
  std::string problem;
  bool host_only = false;
  const std::optional<bool> b =
      std::string_view(condition).find_first_not_of(" \t") == std::string_view::npos
          ? std::optional<bool>(true)  // an empty condition holds
          : evaluate_condition(condition, ctx, &problem, &host_only);
  if (!b) return host_only ? nothing(std::move(problem)) : as_written(std::move(problem));
  std::string text = *b ? std::move(yes) : std::move(no);
  // The mask is applied to the chosen text, so both answers can fill the same width.
  if (mask) text = apply_mask(std::move(text), mask->lexeme);
  return {Evaluated::Kind::text, std::move(text), {}};
}

Evaluated function(const std::string& fn, const std::vector<Token>& args,
                   const ExpressionContext& ctx) {
  // Looks only at the arguments that are there, so a caller that needs a given count must test the
  // size as well.
  const auto all_texts = [&args](std::size_t n) {
    for (std::size_t i = 0; i < n && i < args.size(); ++i)
      if (args[i].type != Token::Type::text) return false;
    return true;
  };
  if (fn == "if") {
    // Every argument must be a quoted text, the optional mask included. yesno checks only its
    // condition, so there a bare number can serve as the mask's width.
    if (args.size() < 3 || !all_texts(args.size()))
      return as_written("if takes a condition, a text and a text, each in double quotes");
    return choose(args[0].lexeme, args[1].lexeme, args[2].lexeme,
                  args.size() > 3 ? &args[3] : nullptr, ctx);
  }
  if (fn == "yesno") {
    if (args.empty() || !all_texts(1))
      return as_written("yesno takes a condition in double quotes");
    return choose(args[0].lexeme, ctx.yes, ctx.no, args.size() > 1 ? &args[1] : nullptr, ctx);
  }
  if (fn == "random") {
    if (args.empty()) return as_written("random takes the texts to choose from");
    // The remainder keeps the index inside args whatever the context returns; the test above rules
    // out a remainder by zero.
    return {Evaluated::Kind::text, args[ctx.random(args.size()) % args.size()].lexeme, {}};
  }
  if (fn == "sleep") return nothing();  // a pause: the screen's text is the same without it
  if (fn == "spin") {
    // Each character spins before it stands: the screen ends with the text in the colour.
    if (args.size() < 2) return nothing();
    if (!ctx.ansi) return {Evaluated::Kind::text, args[0].lexeme, {}};
    return {
        Evaluated::Kind::text, colour_code(leading_number(args[1].lexeme)) + args[0].lexeme, {}};
  }
  if (fn == "rainbow") {
    if (args.empty()) return as_written("rainbow takes a text");
    std::string text;
    std::int64_t c = 0;
    for (const char ch : args[0].lexeme) {
      text += colour_code(c);
      text.push_back(ch);
      // The colours run from 0 to 7 and start again, one code before each byte: "ab" becomes
      // "|#0a|#1b".
      c = (c + 1) % 8;
    }
    return {Evaluated::Kind::text, std::move(text), {}};
  }
  if (fn == "backprint") {
    // The text is written and then taken back character by character: the screen ends with
    // blanks where it stood, the cursor at its start.
    if (args.size() < 4) return nothing();
    std::string text = colour_code(leading_number(args[1].lexeme)) + args[0].lexeme;
    // One step back, a blank and another step back for each byte of the text. The colour code is
    // left out of the count, since it takes no column.
    for (std::size_t i = 0; i < args[0].lexeme.size(); ++i)
      text += ctx.ansi ? "\x1b[D \x1b[D" : "\b \b";
    return {Evaluated::Kind::text, std::move(text), {}};
  }
  return nothing("only the host knows " + fn);  // pausescr, mpl, set
}
}  // namespace

std::string LanguageValue::shown() const {
  switch (type) {
    case Type::number:
      return std::to_string(number);
    case Type::text:
      return text;
    case Type::boolean:
      return number ? "true" : "false";
    case Type::letters:
      return "Ar(" + letters_of(number) + ")";
  }
  return text;
}

std::string apply_mask(std::string text, std::string_view mask) {
  if (mask.empty()) return text;
  char fill = ' ';
  char align = '<';
  std::string_view width = mask;
  // The first of these characters splits the mask into fill and width: "*^10" centres in 10
  // columns with stars. In "<20" nothing stands before it, so the fill stays blank, and a mask
  // without one is a bare width, aligned left.
  if (const std::size_t a = mask.find_first_of("<>^"); a != std::string_view::npos) {
    align = mask[a];
    if (a > 0) fill = mask[0];
    width = mask.substr(a + 1);
  }
  // No screen row is wider than 255 columns: a wider mask is held to that.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(leading_number(width)), 255);
  // A width of 0, or one that does not start with a digit, leaves the text as it is, so "< 20" has
  // no effect.
  if (n == 0) return text;
  if (text.size() >= n) {
    // A mask also cuts: "abcdef" in width 4 becomes "abcd", whichever the alignment.
    text.resize(n);
    return text;
  }
  const std::size_t pad = n - text.size();
  switch (align) {
    case '>':
      return std::string(pad, fill) + text;
    case '^':
      // An odd column goes to the left: "abc" under "*^6" has 3 to fill and becomes "**abc*".
      return std::string(pad - pad / 2, fill) + text + std::string(pad / 2, fill);
    default:
      return text + std::string(pad, fill);
  }
}

std::optional<bool> evaluate_condition(std::string_view condition, const ExpressionContext& ctx,
                                       std::string* problem, bool* host_only) {
  return Condition(condition, ctx).run(problem, host_only);
}

Evaluated evaluate_expression(std::string_view inner, const ExpressionContext& ctx) {
  const std::optional<std::vector<Token>> tokens = tokenize(inner);
  if (!tokens) return as_written("a text in double quotes is not closed");
  if (tokens->empty()) return nothing();
  const Token& first = tokens->front();
  // A number or quoted text in front stands for itself, and whatever follows it is ignored.
  if (first.type != Token::Type::name) return {Evaluated::Kind::text, first.lexeme, {}};
  const std::vector<Token> rest(tokens->begin() + 1, tokens->end());
  static constexpr std::string_view kFunctions[] = {
      "if", "yesno", "random", "sleep", "spin", "rainbow", "backprint", "pausescr", "mpl", "set"};
  // Functions are matched before attributes, so an attribute without an object cannot be reached
  // under one of these names.
  for (const std::string_view fn : kFunctions)
    if (first.lexeme == fn) return function(first.lexeme, rest, ctx);
  const auto [object, name] = object_and_name(first.lexeme);
  if (host_only_object(object)) return nothing("only the host knows " + first.lexeme);
  const Attribute a = ctx.attribute(object, name);
  if (a.state == Attribute::State::host_only) return nothing("only the host knows " + first.lexeme);
  if (a.state == Attribute::State::unknown) return as_written(first.lexeme + " is no attribute");
  // A mask after the name: a text in quotes, or as it stands ("<20": the host then drops the
  // alignment; here it holds).
  std::string mask;
  if (!rest.empty() && rest.front().type == Token::Type::text) {
    mask = rest.front().lexeme;
  } else {
    // The tokens no longer hold "<" or "^", so the mask is cut from the raw text behind the name:
    // "user.name, <20" leaves ", <20", which is trimmed to "<20". With nothing there the mask is
    // empty and changes nothing.
    std::string_view raw = inner.substr(first.end);
    while (!raw.empty() && (is_space(raw.front()) || raw.front() == ',')) raw.remove_prefix(1);
    while (!raw.empty() && is_space(raw.back())) raw.remove_suffix(1);
    mask = raw;
  }
  // An attribute's text is marked as a value, unlike the text that the functions build from the
  // expression's own arguments.
  return {Evaluated::Kind::value, apply_mask(a.value.shown(), mask), {}};
}

}  // namespace tolvek
