// Standard output as the program writes its banner and messages: byte for byte.
#pragma once

#include <string_view>

namespace tolvek {

class Console {
 public:
  virtual ~Console() = default;
  // Writes what it can; a standard output that takes nothing more (closed, a full disk, a
  // reader gone) drops the rest, since there is nowhere left to report it.
  virtual void write(std::string_view text) = 0;
};

Console& standard_output();
Console& standard_error();

}  // namespace tolvek
