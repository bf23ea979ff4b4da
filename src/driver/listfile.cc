#include "driver/listfile.h"

#include "base/ascii.h"
#include "driver/textops.h"
#include "expand/process_file.h"
#include "io/dos_text.h"

namespace tolvek {

Expected<ListEntry> parse_list_line(std::string_view line, std::string_view listname) {
  std::string s(line);
  for (char& c : s) c = fold(c);
  if (strpos("/I:", s) == 0 && strpos("-I:", s) == 0)
    return run_failure::list_without_input(listname);
  Delete(s, 1, 3);
  ListEntry entry;
  entry.fn = s.substr(0, s.find_first_of(" ,"));
  std::size_t loc = strpos("/O:", s);
  if (loc == 0) loc = strpos("-O:", s);
  if (loc == 0) return run_failure::list_without_output(listname);
  const std::string rest = s.substr(loc - 1 + 3);
  entry.fn1 = rest.substr(0, rest.find_first_of(" \r\n"));
  return entry;
}

bool ListFile::writes_standard_output() const {
  for (const ListEntry& e : entries) {
    if (e.fn1 == kStandardOutputName) return true;
  }
  return false;
}

Expected<ListFile> read_list(const std::string& listname, FileSystem& fs) {
  ListFile list{listname, {}, {}};
  std::unique_ptr<ReadFile> file = fs.open_read(listname);
  if (!file) return run_failure::cannot_open_list(listname);
  // Read whole before the first pair runs: a line that names the list itself as its output
  // replaces the file under that name, and the list is still the one the run found.
  DosTextReader reader(*file, 64 * 1024);
  for (std::string_view line; !(line = reader.next(kListLineLimit + 1)).empty();) {
    Expected<ListEntry> entry = parse_list_line(line.substr(0, kListLineLimit), listname);
    // A line that runs on past the limit (a list that is not one, such as /dev/zero) names no
    // file that could be opened.
    if (entry && line.size() > kListLineLimit) entry = run_failure::list_without_output(listname);
    if (!entry) {
      list.ends_with = entry.error();
      return list;
    }
    list.entries.push_back(std::move(*entry));
  }
  // A list that cannot be read to its end is one that cannot be opened: no pair of it runs.
  if (reader.failed()) return run_failure::cannot_open_list(listname);
  return list;
}

Failure run_list(const ListFile& list, Expander& expander, FileSystem& fs, const StageFor& stage) {
  for (const ListEntry& entry : list.entries) {
    if (Failure f = process_file(entry.fn, entry.fn1, expander, fs, stage)) return f;
  }
  return list.ends_with;
}

}  // namespace tolvek
