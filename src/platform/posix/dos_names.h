// File names matched as DOS matches them: ASCII letters without regard to case.
#pragma once

#include <sys/stat.h>

#include <optional>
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

// Component by component: the entry of the name as given when it exists, or else the directory
// entry whose name equals the component without regard to case (the first in byte order when
// several do). nullopt when some component has no match.
//
// In a shared directory only an entry of the running user's or of the directory's owner's is
// taken, the exact name first, and the entries are looked at even when the exact name exists.
std::optional<std::string> match_existing(const std::string& name);

// The same for a file to be written: an existing file whose name matches is used; otherwise,
// or where its directories do not match, the name stays as given, to be created. nullopt when
// the exact name stands in a shared directory but belongs to someone else.
std::optional<std::string> match_for_output(const std::string& name);

// Tells that the run has just put a file at `path` (a rename into its directory): the view
// kept of that directory takes the name, and the directory's new modification time as its own.
void note_written(const std::string& path);

// The same, for a directory held open (a descriptor, or AT_FDCWD) as the file layer's walk
// holds it (`held`: what the walk found it to be): the entries whose names equal `component`
// without regard to case, in byte order, and the note of an entry the run has just put there.
std::vector<std::string> entries_matching(int dir, std::string_view component);
void note_written(int dir, const struct stat& held, std::string_view entry);

}  // namespace tolvek
