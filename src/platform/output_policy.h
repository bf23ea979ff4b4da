// How a new output takes the old one's place, the same on every system: the temporary file's
// name, how often a name or a file another process holds is tried, how much of an old output a
// rewrite in place keeps to put back, and that an output is never the template being read. Each
// system's files (posix/, win32/) give only the primitives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace tolvek::output_policy {

// The temporary file of an output, in the output's directory: ".", the output's name, ".",
// kMark and kRandomDigits hex digits; where the name is too long to take that tail, "." kMark and
// the digits alone.
inline constexpr std::string_view kMark = "tolvek-";
inline constexpr std::size_t kRandomDigits = 16;
inline constexpr std::size_t kTemporaryTail = 2 + kMark.size() + kRandomDigits;
// Names tried: one that someone else made meanwhile is passed over for another.
inline constexpr int kNameAttempts = 16;

template <class Char>
std::basic_string<Char> temporary_name(std::basic_string_view<Char> leaf, std::uint64_t random,
                                       bool tail_only) {
  std::basic_string<Char> name(1, Char('.'));
  if (!tail_only) {
    name.append(leaf);
    name += Char('.');
  }
  for (const char c : kMark) name += Char(c);
  for (int shift = 4 * static_cast<int>(kRandomDigits - 1); shift >= 0; shift -= 4)
    name += Char("0123456789abcdef"[(random >> shift) & 15]);
  return name;
}

// A file another process holds for a moment is tried again every kRetryPause seconds: the lock
// of an output rewritten in place and a FIFO's reader kLockAttempts times (two seconds), a
// Windows sharing violation or another node's replace under way kSharingAttempts times.
inline constexpr double kRetryPause = 0.05;
inline constexpr int kLockAttempts = 40;
inline constexpr int kSharingAttempts = 20;

// The most of an old output that a rewrite in place keeps to put back: outputs are screens.
inline constexpr std::uint64_t kLargestKeptOutput = 16 << 20;

// The template an output must not be: an output found to be it is refused, and the template
// stays untouched. Nothing is where there is no template, or the system knows no identity.
class TemplateIdentity {
 public:
  explicit TemplateIdentity(const ReadFile* source)
      : id_(source != nullptr ? source->identity() : std::nullopt) {}
  bool is(const FileIdentity& output) const { return id_ && *id_ == output; }

 private:
  std::optional<FileIdentity> id_;
};

}  // namespace tolvek::output_policy
