// File names matched as DOS matches them: ASCII letters without regard to case.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

namespace tolvek {

// A directory several accounts may write in: sticky and writable by its group or by others, as
// Linux's protected_regular=2 counts it. There, only an entry of the running user's or of the
// directory owner's is trusted: a link, a look-alike name or a file another account planted is
// never followed, read or written.
bool is_shared_directory(const struct stat& dir);
bool is_trusted_in(const struct stat& dir, uid_t owner);

// The entries of a directory held open (a descriptor, or AT_FDCWD) as the file layer's walk
// holds it, whose names equal `component` without regard to case, in byte order. A
// directory's listing is kept for the run (within a memory budget), read again when its
// modification time changes, and told of what the run itself puts there by note_written
// (`held`: what the walk found the directory to be), so that a batch of outputs into one
// directory costs a look each, not a read of the whole directory.
std::vector<std::string> entries_matching(int dir, std::string_view component);
void note_written(int dir, const struct stat& held, std::string_view entry);

}  // namespace tolvek
