// Host record images of any length: every field, bit member and sub-record decodes, and every
// macro's value text can be built from them.
#include <cstddef>
#include <cstdint>

#include "expand/macros.h"
#include "fakes.h"
#include "host/read_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvek;
  const std::span<const std::uint8_t> image(data, size);
  // Takes in something of each value read, and the return depends on it, so the compiler can't
  // drop the reads as unused.
  std::size_t sum = 0;
  for (const Layout* layout : {&kUserrec, &kConfigrec, &kStatusrec}) {
    const Record rec(*layout, image);
    for (const Field& f : layout->fields) {
      switch (f.type) {
        case FieldType::text:
          sum += rec.text(f).size();
          break;
        case FieldType::i16:
        case FieldType::i32:
          // A negative value wraps round in the unsigned sum, which is well defined.
          sum += static_cast<std::size_t>(rec.signed_value(f));
          break;
        case FieldType::f32:
          // Compared, not converted: casting a NaN, or a float out of range, to an integer is
          // undefined. A NaN adds 0.
          sum += rec.float_value(f) > 0;
          break;
        case FieldType::record:
          for (std::size_t i = 0; i < f.count; ++i) sum += rec.element(f, i).bytes().size();
          break;
        case FieldType::bytes:
          break;
        default:
          sum += rec.unsigned_value(f);
      }
    }
  }
  HostData host;
  host.thisuser = Record(kUserrec, image);
  host.syscfg = Record(kConfigrec, image);
  host.status = Record(kStatusrec, image);
  for (const BitField& b : kUserBits) sum += host.thisuser.bits(b);
  // The input's own length stands in for the config file's size; when the header passes, the
  // macros below run with newuserpw pointing at another field.
  if (has_wwiv5_header(host.syscfg, size)) host.newuserpw = &field(kConfigrec, "dial_prefix");
  FakeClock clock;
  FakeDisks disks;
  for (const Macro& m : kMacros) sum += macro_value(m, ValueContext{host, clock, disks}).size();
  return sum == 0xFFFFFFFF ? 1 : 0;
}
