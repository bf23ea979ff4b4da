// Host record layouts as data: one table of fields per record, checked at compile time to tile
// the record exactly. The same tables decode the host's files and encode the test fixtures and
// tolvek-mkboard's boards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tolvek {

enum class FieldType : std::uint8_t {
  text,  // NUL-terminated text in a fixed-size array
  chr,   // one byte, a character or a flag
  u8,
  u16,
  u32,
  i16,
  i32,
  f32,     // IEEE 754 single precision
  bytes,   // reserve; carries nothing
  bits8,   // a byte of packed flags
  bits16,  // a 16-bit unit of packed flags and small numbers
  record,  // an array of sub-records
};

struct Layout;

struct Field {
  std::string_view name;
  std::uint16_t offset;
  std::uint16_t size;  // of the whole field, all elements of an array together
  FieldType type;
  std::uint16_t count = 1;          // elements of an array field
  const Layout* element = nullptr;  // the sub-record layout of a record array
};

struct Layout {
  std::string_view name;
  std::uint16_t size;
  std::span<const Field> fields;
};

// A member packed into a bits8 or bits16 unit: `width` bits from bit `bit` of the unit.
struct BitField {
  std::string_view name;
  std::uint16_t unit_offset;
  std::uint8_t bit;
  std::uint8_t width;
};

constexpr std::size_t type_width(FieldType t) {
  switch (t) {
    case FieldType::u16:
    case FieldType::i16:
    case FieldType::bits16:
      return 2;
    case FieldType::u32:
    case FieldType::i32:
    case FieldType::f32:
      return 4;
    default:
      return 1;
  }
}

// True when the fields follow one another without gaps and fill exactly `layout.size` bytes.
constexpr bool tiles_exactly(const Layout& layout) {
  std::size_t next = 0;
  for (const Field& f : layout.fields) {
    if (f.offset != next || f.count == 0) return false;
    switch (f.type) {
      case FieldType::text:
      case FieldType::bytes:
        if (f.size % f.count != 0) return false;
        break;
      case FieldType::record:
        if (f.size != f.count * f.element->size) return false;  // a missing element fails the build
        break;
      default:
        if (f.size != f.count * type_width(f.type)) return false;
    }
    next += f.size;
  }
  return next == layout.size;
}

// A field by name, at compile time: a name the layout lacks fails the build.
consteval const Field& field(const Layout& layout, std::string_view name) {
  for (const Field& f : layout.fields) {
    if (f.name == name) return f;
  }
  throw "unknown field";
}

// A field by a name known only at run time (a board description's key); nullptr when none.
constexpr const Field* find_field(const Layout& layout, std::string_view name) {
  for (const Field& f : layout.fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

}  // namespace tolvek
