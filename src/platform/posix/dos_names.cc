#include "platform/posix/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string_view>

#include "base/ascii.h"

namespace tolvek {

namespace {
bool exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// A directory several accounts may write in: sticky and writable by others. Only its owner's
// entries and the running user's are taken there, so that a look-alike name someone else
// planted is never read or written.
struct Directory {
  bool shared = false;
  uid_t owner = 0;
  bool trusts(const std::string& entry) const {
    struct stat st {};
    return lstat(entry.c_str(), &st) == 0 && (st.st_uid == geteuid() || st.st_uid == owner);
  }
};

// Looked at once a run for each directory: only its owner can make it shared or not, and a
// batch of list-file lines walks the same few directories again and again.
Directory directory(const std::string& path) {
  static std::map<std::string, Directory> seen;
  if (const auto it = seen.find(path); it != seen.end()) return it->second;
  struct stat st {};
  Directory d;
  if (stat(path.empty() ? "." : path.c_str(), &st) == 0) {
    d.shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
    d.owner = st.st_uid;
    if (seen.size() < 256) seen.emplace(path, d);
  }
  return d;
}

// The entry of `dir` matching `component`: the first in byte order; in a shared directory the
// exact name first, and only an entry the directory trusts. Empty when none; `planted` tells
// that the exact name stands there but may not be taken.
std::string find_entry(const std::string& dir, std::string_view component, const Directory& d,
                       bool& planted) {
  planted = false;
  DIR* stream = opendir(dir.empty() ? "." : dir.c_str());
  if (stream == nullptr) return {};
  std::string best;
  while (const dirent* e = readdir(stream)) {
    const std::string_view entry = e->d_name;
    if (!equal_ignoring_case(entry, component)) continue;
    if (d.shared && !d.trusts(dir + std::string(entry))) {
      if (entry == component) planted = true;
      continue;
    }
    if (d.shared && best == component) continue;  // the exact name stays first
    if (best.empty() || (d.shared && entry == component) || entry < best) best = entry;
  }
  closedir(stream);
  return best;
}

// `refused`: the name leads through an entry of a shared directory that may not be taken.
std::optional<std::string> match(const std::string& name, bool for_output, bool& refused) {
  refused = false;
  if (name.empty()) return std::nullopt;
  std::string path = name.front() == '/' ? "/" : "";
  std::size_t start = path.size();
  while (start < name.size()) {
    std::size_t end = name.find('/', start);
    const bool last = end == std::string::npos;
    if (last) end = name.size();
    const std::string_view component = std::string_view(name).substr(start, end - start);
    if (!component.empty()) {
      const std::string exact = path + std::string(component);
      bool planted = false;
      if (component == "." || component == "..") {
        path = exact;
      } else if (const Directory d = directory(path); !d.shared && exists(exact)) {
        path = exact;
      } else if (std::string entry = find_entry(path, component, d, planted); !entry.empty()) {
        path += entry;
      } else if (planted) {
        refused = for_output;
        return std::nullopt;
      } else if (last && for_output) {
        path = exact;
      } else {
        return std::nullopt;
      }
    }
    if (!last) path += '/';
    start = end + 1;
  }
  return path;
}
}  // namespace

std::optional<std::string> match_existing(const std::string& name) {
  bool refused = false;
  return match(name, false, refused);
}

std::optional<std::string> match_for_output(const std::string& name) {
  bool refused = false;
  std::optional<std::string> path = match(name, true, refused);
  if (refused) return std::nullopt;
  return path ? *path : name;
}

}  // namespace tolvek
