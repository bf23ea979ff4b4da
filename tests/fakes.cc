#include "fakes.h"

#include <algorithm>
#include <cstring>

namespace tolvek {

namespace {
class MemoryReadFile : public ReadFile {
 public:
  MemoryReadFile(std::string content, std::size_t chunk, std::string name = {},
                 bool mappable = false)
      : content_(std::move(content)), chunk_(chunk), name_(std::move(name)), mappable_(mappable) {}
  std::size_t read(char* buf, std::size_t n) override {
    const std::size_t k = std::min({n, chunk_, content_.size() - pos_});
    std::memcpy(buf, content_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  std::optional<std::uint64_t> size() override { return content_.size(); }
  bool seek(std::uint64_t offset) override {
    pos_ = std::min<std::uint64_t>(offset, content_.size());
    return true;
  }
  std::string_view map(std::uint64_t offset, std::size_t n) override {
    if (!mappable_ || offset >= content_.size()) return {};
    // A fresh copy each time, so that a view kept past the next call shows up under ASan.
    window_ = std::make_unique<char[]>(n);
    n = std::min<std::size_t>(n, content_.size() - offset);
    std::memcpy(window_.get(), content_.data() + offset, n);
    return {window_.get(), n};
  }
  const std::string& name() const { return name_; }

 private:
  std::string content_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
  std::string name_;
  bool mappable_;
  std::unique_ptr<char[]> window_;
};

class MemoryWriteFile : public WriteFile {
 public:
  MemoryWriteFile(std::string& target, bool fail) : target_(target), fail_(fail) {}
  bool write(const char* data, std::size_t n) override {
    if (fail_) return false;
    buffer_.append(data, n);
    return true;
  }
  bool close() override {
    target_ = buffer_;
    return !fail_;
  }

 private:
  std::string& target_;
  bool fail_;
  std::string buffer_;
};
}  // namespace

std::unique_ptr<ReadFile> memory_file(std::string content, std::size_t chunk, bool mappable) {
  return std::make_unique<MemoryReadFile>(std::move(content), chunk, std::string(), mappable);
}

std::unique_ptr<ReadFile> MemoryFileSystem::open_read(const std::string& name) {
  opened.push_back(name);
  auto it = files.find(name);
  if (it == files.end()) return nullptr;
  return std::make_unique<MemoryReadFile>(it->second, 1 << 20, name);
}

std::unique_ptr<WriteFile> MemoryFileSystem::open_write(const std::string& name,
                                                        const ReadFile* source) {
  opened.push_back(name);
  if (name.empty()) return nullptr;
  if (source && static_cast<const MemoryReadFile*>(source)->name() == name) return nullptr;
  std::string& target = files[name];
  target.clear();
  return std::make_unique<MemoryWriteFile>(target, fail_writes);
}

std::optional<std::string> MemoryFileSystem::env(const char* name) {
  auto it = environment.find(name);
  if (it == environment.end()) return std::nullopt;
  return it->second;
}

}  // namespace tolvek
