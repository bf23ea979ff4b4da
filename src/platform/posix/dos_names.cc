#include "platform/posix/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/ascii.h"

namespace tolvek {

namespace {
bool exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool is_shared_directory(const struct stat& dir) {
  return (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool is_trusted_in(const struct stat& dir, uid_t owner) {
  return owner == geteuid() || owner == dir.st_uid;
}

namespace {
// A directory as the matching sees it: shared or not, and whose entries it trusts there.
struct Directory {
  bool shared = false;
  struct stat st {};
  bool trusts(const std::string& entry) const {
    struct stat e {};
    return lstat(entry.c_str(), &e) == 0 && is_trusted_in(st, e.st_uid);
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
    d.shared = is_shared_directory(st);
    d.st = st;
    if (seen.size() < 256) seen.emplace(path, d);
  }
  return d;
}

// What a directory holds, by each entry's name in capitals: read once, and read again only when
// the directory's modification time is not the one recorded when it was read or when this run
// last changed it (note_written). A batch of outputs into one directory then costs a stat each,
// not a read of the whole directory.
struct Listing {
  std::string path;  // as the names spell it
  dev_t device = 0;
  ino_t inode = 0;
  timespec mtime{};
  std::unordered_multimap<std::string, std::string> entries;
};

std::string capitals(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = fold(c);
  return folded;
}

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The directories seen, each by its spelling and its device and inode: a directory removed
// and another made under the same spelling is never taken for the first.
std::vector<Listing>& listings() {
  static std::vector<Listing> seen;
  return seen;
}

// The most memory a directory's listing is kept in (a batch of 10,000 outputs into one
// directory takes about 1 MiB): a directory of more, such as one another account flooded with
// names, is read again for each name looked for, keeping only the entries that match it, so
// that memory stays bounded whatever the directory holds.
constexpr std::size_t kListingBudget = 4 << 20;

// What an entry of a listing costs: its name twice, and the map's node.
constexpr std::size_t listing_cost(std::size_t name) {
  return 2 * name + 96;
}

// The entries whose names equal `component` without regard to case of the directory that `st`
// describes, read through `open_stream` when its listing is not kept or out of date. `path` is
// the directory as a path names it ("" for one named by its descriptor alone).
template <typename OpenStream>
std::vector<std::string> matching_in(const struct stat& st, const std::string& path,
                                     std::string_view component, OpenStream open_stream) {
  std::vector<std::string> found;
  const std::string key = capitals(component);
  std::vector<Listing>& seen = listings();
  auto it = std::find_if(seen.begin(), seen.end(), [&](const Listing& l) {
    return l.device == st.st_dev && l.inode == st.st_ino && l.path == path;
  });
  if (it == seen.end() || !same_time(it->mtime, st.st_mtim)) {
    if (it != seen.end()) seen.erase(it);
    DIR* stream = open_stream();
    if (stream == nullptr) return found;
    Listing listing{path, st.st_dev, st.st_ino, {}, {}};
    bool keep = true;
    std::size_t cost = 0;
    while (const dirent* e = readdir(stream)) {
      const std::string_view entry = e->d_name;
      std::string folded = capitals(entry);
      if (folded == key) found.emplace_back(entry);
      cost += listing_cost(entry.size());
      if (keep && cost > kListingBudget) {
        keep = false;
        listing.entries = {};
      }
      if (keep) listing.entries.emplace(std::move(folded), entry);
    }
    closedir(stream);
    if (keep) {
      // The time from before the read: a change made while it was read shows at the next look.
      listing.mtime = st.st_mtim;
      if (seen.size() >= 64) seen.clear();
      seen.push_back(std::move(listing));
    }
  } else {
    const auto [first, last] = it->entries.equal_range(key);
    for (auto e = first; e != last; ++e) found.push_back(e->second);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The entries of `dir` whose names equal `component` without regard to case.
std::vector<std::string> matching_entries(const std::string& dir, std::string_view component) {
  const char* const path = dir.empty() ? "." : dir.c_str();
  struct stat st {};
  if (stat(path, &st) != 0) return {};
  return matching_in(st, dir, component, [path] { return opendir(path); });
}

// The directory held by `dir` as it stands now (its modification time for the listing).
bool current_stat(int dir, struct stat& st) {
  return (dir == AT_FDCWD ? stat(".", &st) : fstat(dir, &st)) == 0;
}

// The entry of `dir` matching `component`: the first in byte order; in a shared directory the
// exact name first, and only an entry the directory trusts. Empty when none; `planted` tells
// that the exact name stands there but may not be taken.
std::string find_entry(const std::string& dir, std::string_view component, const Directory& d,
                       bool& planted) {
  planted = false;
  std::string best;
  for (const std::string& entry : matching_entries(dir, component)) {
    if (d.shared && !d.trusts(dir + entry)) {
      if (entry == component) planted = true;
      continue;
    }
    if (d.shared && best == component) continue;  // the exact name stays first
    if (best.empty() || (d.shared && entry == component) || entry < best) best = entry;
  }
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

namespace {
// The listings kept of the directory `st` describes (as it stands after the run's own write)
// take `entry`, and the directory's modification time as their own.
void note_entry(const struct stat& st, std::string_view entry) {
  const std::string key = capitals(entry);
  for (Listing& l : listings()) {
    if (l.device != st.st_dev || l.inode != st.st_ino) continue;
    const auto [first, last] = l.entries.equal_range(key);
    if (std::none_of(first, last, [&](const auto& e) { return e.second == entry; }))
      l.entries.emplace(key, entry);
    l.mtime = st.st_mtim;
  }
}
}  // namespace

void note_written(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) note_entry(st, std::string_view(path).substr(slash + 1));
}

std::vector<std::string> entries_matching(int dir, std::string_view component) {
  struct stat st {};
  if (!current_stat(dir, st)) return {};
  return matching_in(st, "", component, [dir]() -> DIR* {
    const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* stream = fdopendir(fd);
    if (stream == nullptr) ::close(fd);
    return stream;
  });
}

void note_written(int dir, const struct stat& held, std::string_view entry) {
  // Only a directory whose listing is kept is looked at again.
  if (std::none_of(listings().begin(), listings().end(), [&](const Listing& l) {
        return l.device == held.st_dev && l.inode == held.st_ino;
      }))
    return;
  struct stat st {};
  if (current_stat(dir, st)) note_entry(st, entry);
}

std::optional<std::string> match_for_output(const std::string& name) {
  bool refused = false;
  std::optional<std::string> path = match(name, true, refused);
  if (refused) return std::nullopt;
  return path ? *path : name;
}

}  // namespace tolvek
