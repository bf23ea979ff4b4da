// The three text primitives of the original's string handling: the list-file parser cuts its
// names with them (and the tests' plain reference expansion is written with them). Positions
// are 1-based; 0 means "not found".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvek {

// Finds searchstr in targstr with letters compared without case. The scan never steps back:
// after a mismatch it goes on with the next character of targstr and the first character of
// searchstr, so a match that begins inside an unfinished partial match is missed
// ("%%NAME%" holds no "%NAME%" by this rule).
std::size_t strpos(std::string_view searchstr, std::string_view targstr);

// Puts ObStr into TrgStr so that its first character stands at Position; a Position past the
// end appends.
void Insert(std::string_view ObStr, std::string& TrgStr, std::size_t Position);

// Removes NumChars characters from DlStr starting at Start; a run that reaches the end cuts the
// string there, a Start beyond the end changes nothing.
void Delete(std::string& DlStr, std::size_t Start, std::size_t NumChars);

}  // namespace tolvek
