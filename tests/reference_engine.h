// The plainest expansion of one line, straight from the rules: every macro of the list in turn
// searched with strpos, deleted and replaced with Insert, the per-line texts built where the
// list builds them and the drive groups behind their pre-checks, text a caller typed hidden from
// the search. Slow on purpose; the real engine must give the same bytes.
#pragma once

#include <string>

#include "expand/macros.h"

namespace tolvek {

void reference_expand(std::string& s, const ValueContext& ctx);

// What the program must write for a whole template: each piece the reader hands out, expanded
// by the reference rules, written as DOS text.
std::string reference_output(const std::string& tmpl, const ValueContext& ctx);

}  // namespace tolvek
