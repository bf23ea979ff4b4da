/*
 * Keeps a test's files in strings, so that reads, failures and outputs can be set up and checked
 * without a disk. Opening for reading copies the map entry into a reader with its own position;
 * opening for writing hands out a writer that refers to the entry and fills it only on close. The
 * map must therefore outlive its writers. Failure settings are copied at opening, so later changes
 * reach only files opened afterwards.
 */
#include "fakes.h"

#include <algorithm>
#include <cstring>

namespace tolvek {

namespace {
// Files of a MemoryFileSystem are told apart by their names.
FileIdentity identity_of(const std::string& name) {
  return {1, std::hash<std::string>{}(name)};
}

class MemoryReadFile : public ReadFile {
 public:
  MemoryReadFile(std::string content, std::size_t chunk, std::string name = {},
                 std::size_t error_at = static_cast<std::size_t>(-1))
      : content_(std::move(content)), chunk_(chunk), name_(std::move(name)), error_at_(error_at) {}
  std::optional<std::size_t> read(char* buf, std::size_t n) override {
    // Tested before the subtraction below, which would wrap once a seek has gone past the error.
    // Bytes before the error still come out: with 10 bytes, chunk 4 and error at 6, reads give 4,
    // then 2, then fail.
    if (pos_ >= error_at_) return std::nullopt;
    const std::size_t k = std::min({n, chunk_, content_.size() - pos_, error_at_ - pos_});
    std::memcpy(buf, content_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  std::optional<std::uint64_t> size() override { return content_.size(); }
  bool seek(std::uint64_t offset) override {
    // Held to the size so that `content_.size() - pos_` in read() cannot wrap.
    pos_ = std::min<std::uint64_t>(offset, content_.size());
    return true;
  }
  std::optional<FileIdentity> identity() const override {
    if (name_.empty()) return std::nullopt;
    return identity_of(name_);
  }

 private:
  std::string content_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
  std::string name_;
  std::size_t error_at_;
};

class MemoryWriteFile : public WriteFile {
 public:
  MemoryWriteFile(std::string& target, bool fail, bool fail_close)
      : target_(target), fail_(fail), fail_close_(fail_close) {}
  bool write(const char* data, std::size_t n) override {
    if (fail_) return false;
    buffer_.append(data, n);
    return true;
  }
  // Like a real file, closing puts in place whatever was written, even after a failed write:
  // the caller must drop an output that failed instead of closing it.
  bool close() override {
    if (fail_close_) return false;
    target_ = std::move(buffer_);
    return true;
  }

 private:
  std::string& target_;
  bool fail_;
  bool fail_close_;
  std::string buffer_;
};
}  // namespace

std::unique_ptr<ReadFile> memory_file(std::string content, std::size_t chunk) {
  return std::make_unique<MemoryReadFile>(std::move(content), chunk);
}

std::unique_ptr<ReadFile> MemoryFileSystem::open_read(const std::string& name) {
  opened.push_back(name);
  auto it = files.find(name);
  if (it == files.end()) return nullptr;
  const auto error = read_errors.find(name);
  return std::make_unique<MemoryReadFile>(
      it->second, read_chunk, name,
      error == read_errors.end() ? static_cast<std::size_t>(-1) : error->second);
}

std::unique_ptr<WriteFile> MemoryFileSystem::open_write(const std::string& name,
                                                        const ReadFile* source) {
  opened.push_back(name);
  if (name.empty()) return nullptr;
  // A source without a name has no identity and so never matches; only a named one blocks writing
  // over itself.
  if (source && source->identity() == identity_of(name)) return nullptr;
  // `files[name]` makes an empty entry at once if there was none. Map references stay good while
  // other entries are added, but not if this one is erased.
  return std::make_unique<MemoryWriteFile>(files[name], fail_writes, fail_close);
}

std::unique_ptr<WriteFile> MemoryFileSystem::open_standard_output() {
  return std::make_unique<MemoryWriteFile>(files["<stdout>"], fail_writes, fail_close);
}

std::string MemoryFileSystem::absolute(const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  return "/board/" + name;
}

std::optional<std::string> MemoryFileSystem::env(const char* name) {
  auto it = environment.find(name);
  if (it == environment.end()) return std::nullopt;
  return it->second;
}

bool MarkingSink::write(std::string_view text, std::span<const ValueSpan> values) {
  std::size_t at = 0;
  // Spans must come in order without overlap, as each gap is measured from the last span's end.
  // "SL 50 JO" with 3..5 untyped and 6..8 typed gives "SL [50] {JO}".
  for (const ValueSpan& v : values) {
    marked_.append(text.substr(at, v.begin - at));
    marked_ += v.typed ? '{' : '[';
    marked_.append(text.substr(v.begin, v.end - v.begin));
    marked_ += v.typed ? '}' : ']';
    at = v.end;
  }
  marked_.append(text.substr(at));
  return true;
}

}  // namespace tolvek
