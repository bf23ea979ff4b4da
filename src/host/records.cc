/*
 * Converts between typed values and the bytes of a record's image, with the offsets and types
 * taken from the layout tables. Numbers are put together and split by shifts, low byte first, so
 * the result does not depend on the machine's byte order. Signed and float reads start from
 * unsigned_value and set_float ends in set_number, which keeps the bounds check and byte order in
 * one place.
 */
#include "host/records.h"

#include <bit>

namespace tolvek {

namespace {
// Bytes of a packed unit that a bit field spans: one, or two when it runs past bit 7.
std::size_t unit_width(const BitField& b) {
  // qwk_archive (bit 5, width 3) ends at 8 and takes one byte; qwk_protocol (12 + 4) takes two. A
  // flag in byte 1023 must stay at one, since a second byte would lie past the userrec.
  return b.bit + b.width > 8 ? 2 : 1;
}
}  // namespace

// Every accessor checks that the field lies inside the image, so a field of another layout
// reads as empty or zero and writes nothing, instead of reaching past the record.
bool Record::holds(std::size_t offset, std::size_t size) const {
  return offset + size <= bytes_.size();
}

std::string_view Record::text(const Field& f) const {
  if (!holds(f.offset, f.size)) return {};
  const char* begin = reinterpret_cast<const char*>(bytes_.data() + f.offset);
  const void* nul = std::memchr(begin, 0, f.size);
  // The view points into bytes_, so it must not outlive the record.
  return {begin, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - begin) : f.size};
}

std::uint32_t Record::unsigned_value(const Field& f, std::size_t i) const {
  const std::size_t width = type_width(f.type), at = f.offset + i * width;
  if (i >= f.count || !holds(at, width)) return 0;
  std::uint32_t v = 0;
  for (std::size_t b = width; b-- > 0;) v = (v << 8) | bytes_[at + b];
  return v;
}

std::int32_t Record::signed_value(const Field& f) const {
  const std::uint32_t v = unsigned_value(f);
  // Sign extension needs the 16-bit step: FF FF arrives as 65535 and becomes -1.
  if (type_width(f.type) == 2) return static_cast<std::int16_t>(v);
  return static_cast<std::int32_t>(v);
}

float Record::float_value(const Field& f) const {
  return std::bit_cast<float>(unsigned_value(f));
}

unsigned Record::bits(const BitField& b) const {
  if (!holds(b.unit_offset, unit_width(b))) return 0;
  const unsigned unit =
      bytes_[b.unit_offset] | (unit_width(b) == 2 ? bytes_[b.unit_offset + 1] << 8 : 0);
  return (unit >> b.bit) & ((1u << b.width) - 1);
}

Record Record::element(const Field& f, std::size_t i) const {
  // The element layout is read before any check, so f must be a record-array field.
  const std::size_t size = f.element->size;
  if (!holds(f.offset + i * size, size)) return Record(*f.element);
  return Record(*f.element, std::span(bytes_).subspan(f.offset + i * size, size));
}

void Record::set_text(const Field& f, std::string_view text) {
  if (!holds(f.offset, f.size)) return;
  // Clearing first keeps the tail of a longer old text from surviving.
  std::memset(bytes_.data() + f.offset, 0, f.size);
  if (!text.empty())
    std::memcpy(bytes_.data() + f.offset, text.data(), text.size() < f.size ? text.size() : f.size);
}

void Record::set_number(const Field& f, std::uint64_t value, std::size_t i) {
  const std::size_t width = type_width(f.type), at = f.offset + i * width;
  if (i >= f.count || !holds(at, width)) return;
  for (std::size_t b = 0; b < width; ++b)
    bytes_[at + b] = static_cast<std::uint8_t>(value >> (8 * b));
}

void Record::set_float(const Field& f, float value) {
  set_number(f, std::bit_cast<std::uint32_t>(value));
}

void Record::set_bits(const BitField& b, unsigned value) {
  if (!holds(b.unit_offset, unit_width(b))) return;
  const unsigned mask = ((1u << b.width) - 1) << b.bit;
  unsigned unit = bytes_[b.unit_offset] | (unit_width(b) == 2 ? bytes_[b.unit_offset + 1] << 8 : 0);
  // Neighbouring bits are kept and excess value bits dropped: 9 written to a 3-bit field stores 1.
  unit = (unit & ~mask) | ((value << b.bit) & mask);
  bytes_[b.unit_offset] = static_cast<std::uint8_t>(unit);
  if (unit_width(b) == 2) bytes_[b.unit_offset + 1] = static_cast<std::uint8_t>(unit >> 8);
}

}  // namespace tolvek
