// A whole run: the options, a list file, config.json and the three records, a template, run
// against files in memory. Whatever they hold, the run ends with an exit code of the table and
// never puts in place an output a write to which failed (writes fail once a budget is spent).
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "fakes.h"

namespace {
using namespace tolvek;

class Collect final : public Console {
 public:
  std::string text;
  void write(std::string_view t) override { text += t; }
};

// Outputs that take at most `budget` bytes between them; a write past it fails.
class BudgetedFiles final : public MemoryFileSystem {
 public:
  std::size_t budget = static_cast<std::size_t>(-1);

  std::unique_ptr<WriteFile> open_write(const std::string& name, const ReadFile* source) override {
    return budgeted(MemoryFileSystem::open_write(name, source));
  }
  std::unique_ptr<WriteFile> open_standard_output() override {
    return budgeted(MemoryFileSystem::open_standard_output());
  }

 private:
  class Budgeted final : public WriteFile {
   public:
    Budgeted(std::unique_ptr<WriteFile> to, std::size_t& budget)
        : to_(std::move(to)), budget_(budget) {}
    bool write(const char* data, std::size_t n) override {
      if (n > budget_) {
        failed_ = true;
        return false;
      }
      budget_ -= n;
      return to_->write(data, n);
    }
    bool close() override {
      if (failed_) __builtin_trap();  // an output not written completely is never put in place
      return to_->close();
    }

   private:
    std::unique_ptr<WriteFile> to_;
    std::size_t& budget_;
    bool failed_ = false;
  };
  std::unique_ptr<WriteFile> budgeted(std::unique_ptr<WriteFile> out) {
    if (!out) return nullptr;
    return std::make_unique<Budgeted>(std::move(out), budget);
  }
};

std::vector<std::string> split(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + separator.size());
  }
}
}  // namespace

// The input: a byte for the output budget (0: none), then the command line, CONFIG.DAT,
// config.json, CHAIN.TXT, STATUS.DAT, USER.LST, the list file LIST.TXT and the template
// TOLVEK.INP, apart by "|||\n".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::string> parts =
      split({reinterpret_cast<const char*>(data) + 1, size - 1}, "|||\n");
  BudgetedFiles fs;
  if (data[0] != 0) fs.budget = data[0] * std::size_t{37};
  const char* const names[] = {"CONFIG.DAT", "config.json", "CHAIN.TXT", "STATUS.DAT",
                               "USER.LST",   "LIST.TXT",    "TOLVEK.INP"};
  for (std::size_t i = 1; i < parts.size() && i <= std::size(names); ++i) {
    fs.files[names[i - 1]] = parts[i];
    // The records also where the sample board's data directory puts them.
    if (i == 4 || i == 5) fs.files[std::string("data/") + names[i - 1]] = parts[i];
  }
  std::vector<std::string> words = {"tolvek"};
  for (const std::string& w : split(parts[0], " ")) {
    if (!w.empty()) words.push_back(w);
  }
  std::vector<std::string_view> args(words.begin(), words.end());
  FakeClock clock;
  FakeDisks disks;
  disks.bytes = {0, 1u << 30, 0, 5, 1};
  Collect console, errors;
  const int code = run(args, fs, clock, disks, console, errors);
  const std::set<int> codes = {0, 1, 2, 3, 4, 5, 6, 7, 255};
  if (codes.count(code) == 0) __builtin_trap();
  if (code != 0 && code != 255 && (console.text + errors.text).find("* ") == std::string::npos)
    __builtin_trap();
  return 0;
}
