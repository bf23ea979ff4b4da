#include "platform/posix/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/ascii.h"

namespace tolvek {

bool is_shared_directory(const struct stat& dir) {
  return (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool is_trusted_in(const struct stat& dir, uid_t owner) {
  return owner == geteuid() || owner == dir.st_uid;
}

namespace {
// What a directory holds, by each entry's name in capitals: kept from the second name looked
// for in it on (one name is matched in one pass, keeping nothing), and read again only when the
// directory's modification time is not the one recorded when it was read or when this run last
// changed it (note_written). A batch of outputs into one directory then costs a stat each, not
// a read of the whole directory.
struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec mtime{};
  bool kept = false;  // entries holds the directory (else it was only looked through once)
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

// The directories seen, each by its device and inode.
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

// The directory held by `dir` as it stands now (its modification time for the listing).
bool current_stat(int dir, struct stat& st) {
  return (dir == AT_FDCWD ? stat(".", &st) : fstat(dir, &st)) == 0;
}

// The entries of the directory held by `dir`, read through its descriptor.
DIR* open_entries(int dir) {
  const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* stream = fdopendir(fd);
  if (stream == nullptr) ::close(fd);
  return stream;
}
}  // namespace

std::vector<std::string> entries_matching(int dir, std::string_view component) {
  std::vector<std::string> found;
  struct stat st {};
  if (!current_stat(dir, st)) return found;
  std::vector<Listing>& seen = listings();
  auto it = std::find_if(seen.begin(), seen.end(), [&](const Listing& l) {
    return l.device == st.st_dev && l.inode == st.st_ino;
  });
  if (it != seen.end() && it->kept && same_time(it->mtime, st.st_mtim)) {
    const auto [first, last] = it->entries.equal_range(capitals(component));
    for (auto e = first; e != last; ++e) found.push_back(e->second);
    std::sort(found.begin(), found.end());
    return found;
  }
  // The directory is read: the first time only to match the name, the next time to keep it.
  const bool keep_it = it != seen.end();
  if (it != seen.end()) seen.erase(it);
  DIR* stream = open_entries(dir);
  if (stream == nullptr) return found;
  Listing listing{st.st_dev, st.st_ino, {}, keep_it, {}};
  std::size_t cost = 0;
  while (const dirent* e = readdir(stream)) {
    const std::string_view entry = e->d_name;
    if (equal_ignoring_case(entry, component)) found.emplace_back(entry);
    if (!listing.kept) continue;
    cost += listing_cost(entry.size());
    if (cost > kListingBudget) {
      listing.kept = false;
      listing.entries = {};
      continue;
    }
    listing.entries.emplace(capitals(entry), entry);
  }
  closedir(stream);
  // The time from before the read: a change made while it was read shows at the next look. A
  // directory too large to keep is read again for each name.
  listing.mtime = st.st_mtim;
  if (listing.kept || !keep_it) {
    if (seen.size() >= 64) seen.clear();
    seen.push_back(std::move(listing));
  }
  std::sort(found.begin(), found.end());
  return found;
}

void note_written(int dir, const struct stat& held, std::string_view entry) {
  // Only a directory whose listing is kept is looked at again.
  std::vector<Listing>& seen = listings();
  if (std::none_of(seen.begin(), seen.end(), [&](const Listing& l) {
        return l.kept && l.device == held.st_dev && l.inode == held.st_ino;
      }))
    return;
  struct stat st {};
  if (!current_stat(dir, st)) return;
  const std::string key = capitals(entry);
  for (Listing& l : seen) {
    if (!l.kept || l.device != st.st_dev || l.inode != st.st_ino) continue;
    const auto [first, last] = l.entries.equal_range(key);
    if (std::none_of(first, last, [&](const auto& e) { return e.second == entry; }))
      l.entries.emplace(key, entry);
    l.mtime = st.st_mtim;
  }
}

}  // namespace tolvek
