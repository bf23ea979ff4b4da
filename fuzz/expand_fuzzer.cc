// Template bytes against fuzzed host records: the engine must give exactly the bytes of the
// plain reference expansion, with the same clock and disk reads; formatted mode (/F) runs on the
// same pieces and must stay bounded.
//
// Input: user image 0xFF config image 0xFF status image 0xFF connect speed 0xFF template.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "expand/engine.h"
#include "expand/formatted_token.h"
#include "expand/process_file.h"
#include "expand/value_format.h"
#include "fakes.h"
#include "io/dos_text.h"
#include "reference_engine.h"

namespace {
std::string_view take(std::string_view& in) {
  const std::size_t cut = in.find('\xFF');
  const std::string_view part = in.substr(0, cut);
  in.remove_prefix(cut == std::string_view::npos ? in.size() : cut + 1);
  return part;
}

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Keeps what it is handed, and traps on a value's stretch out of order or outside a write.
class CheckedSink final : public tolvek::Sink {
 public:
  explicit CheckedSink(std::string& bytes) : Sink(true), bytes_(bytes) {}
  bool write(std::string_view text, std::span<const tolvek::ValueSpan> values) override {
    std::size_t at = 0;
    for (const tolvek::ValueSpan& v : values) {
      if (v.begin < at || v.end <= v.begin || v.end > text.size()) __builtin_trap();
      at = v.end;
    }
    bytes_.append(text);
    return true;
  }
  bool close() override { return true; }

 private:
  std::string& bytes_;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvek;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  HostData host;
  host.thisuser = Record(kUserrec, bytes(take(in)));
  host.syscfg = Record(kConfigrec, bytes(take(in)));
  host.status = Record(kStatusrec, bytes(take(in)));
  host.curspeed = std::string(take(in));
  host.usernum = static_cast<std::int16_t>(size);

  FakeClock clock1, clock2;
  FakeDisks disks1, disks2;
  disks1.bytes = disks2.bytes = {0, 512, 3221225472u, 1572864, 18446744073709551615u};
  Expander engine(ValueContext{host, clock1, disks1});
  const ValueContext reference{host, clock2, disks2};
  FakeClock clock3;
  FakeDisks disks3;
  disks3.bytes = disks1.bytes;
  Expander formatted(ValueContext{host, clock3, disks3});
  formatted.set_formatted(true);

  auto file = memory_file(std::string(in), 61);
  DosTextReader reader(*file, 97);
  std::string expected;  // the reference output of the whole template
  for (std::string_view piece; !(piece = reader.next(kLinePiece)).empty();) {
    std::string a(piece), b(piece);
    if (a.find('%') != std::string::npos) engine.expand(a);
    reference_expand(b, reference);
    if (a != b || disks1.queries != disks2.queries || clock1.timer_reads != clock2.timer_reads)
      __builtin_trap();
    for (char c : b) {
      if (c == '\n') expected += '\r';
      expected += c;
    }
    // Formatted mode: no FORMAT makes a line grow past what its tokens may give.
    std::string f(piece);
    formatted.expand(f);
    if (f.size() > piece.size() * (kFormatCeiling + 80)) __builtin_trap();
  }

  // The whole template as the program takes it (lines from the read buffer straight to the
  // write buffer where the one-pass way takes them), in reads of a size the input chooses.
  FakeClock clock4;
  FakeDisks disks4;
  disks4.bytes = disks1.bytes;
  Expander whole(ValueContext{host, clock4, disks4});
  MemoryFileSystem fs;
  fs.files["IN"] = std::string(in);
  fs.read_chunk = 1 + size % 251;
  if (process_file("IN", "OUT", whole, fs) || fs.files["OUT"] != expected ||
      disks4.queries != disks2.queries || clock4.timer_reads != clock2.timer_reads)
    __builtin_trap();

  // Through a stage told the values apart, plain and formatted: the same bytes, and the values'
  // stretches in order within what each write hands on.
  for (const bool as_formatted : {false, true}) {
    FakeClock clock5;
    FakeDisks disks5;
    disks5.bytes = disks1.bytes;
    Expander staged(ValueContext{host, clock5, disks5});
    staged.set_formatted(as_formatted);
    std::string bytes;
    const StageFor stage = [&bytes](WriteFile&) { return std::make_unique<CheckedSink>(bytes); };
    MemoryFileSystem fs5;
    fs5.files["IN"] = std::string(in);
    fs5.read_chunk = fs.read_chunk;
    if (as_formatted) {
      FakeClock clock6;
      FakeDisks disks6;
      disks6.bytes = disks1.bytes;
      Expander plain(ValueContext{host, clock6, disks6});
      plain.set_formatted(true);
      if (process_file("IN", "OUT", plain, fs)) __builtin_trap();
    }
    if (process_file("IN", "OUT", staged, fs5, stage) || bytes != fs.files["OUT"]) __builtin_trap();
  }
  return 0;
}
