#include "platform/posix/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string_view>

#include "base/ascii.h"

namespace tolvek {

namespace {
bool exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` matching `component`, the first in byte order; empty when none.
std::string find_entry(const std::string& dir, std::string_view component) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (const dirent* e = readdir(d)) {
    const std::string_view entry = e->d_name;
    if (equal_ignoring_case(entry, component) && (best.empty() || entry < best)) best = entry;
  }
  closedir(d);
  return best;
}

std::optional<std::string> match(const std::string& name, bool for_output) {
  if (name.empty()) return std::nullopt;
  if (exists(name)) return name;
  std::string path = name.front() == '/' ? "/" : "";
  std::size_t start = path.size();
  while (start < name.size()) {
    std::size_t end = name.find('/', start);
    const bool last = end == std::string::npos;
    if (last) end = name.size();
    const std::string_view component = std::string_view(name).substr(start, end - start);
    if (!component.empty()) {
      const std::string exact = path + std::string(component);
      if (component == "." || component == ".." || exists(exact)) {
        path = exact;
      } else if (std::string entry = find_entry(path, component); !entry.empty()) {
        path += entry;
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
  return match(name, false);
}

std::string match_for_output(const std::string& name) {
  std::optional<std::string> path = match(name, true);
  return path ? *path : name;
}

}  // namespace tolvek
