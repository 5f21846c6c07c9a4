//===- host/typinfo/BuiltinTypes.cpp - Type records of the built-in types -===//
#include "host/TypInfo.h"

namespace host {

// Each field list is a sequence of assignments to `d`, a TTypeData.
#define QUORVEL_BUILTIN(Type, Kind, Name, ...)      \
  PTypeInfo TTypeTraits<Type>::Info() {             \
    static const TTypeData data = [] {              \
      TTypeData d;                                  \
      __VA_ARGS__;                                  \
      return d;                                     \
    }();                                            \
    static const TTypeInfo info{Kind, Name, &data}; \
    return &info;                                   \
  }

// Each expansion defines one Info() whose two static records are built at its first call, the data
// before the info that keeps its address, so later calls return the same pointer. A field that the
// list leaves out keeps the default of TTypeData, as MinValue does for the unsigned types.
QUORVEL_BUILTIN(int8_t, tkInteger, "ShortInt", d.OrdType = otSByte; d.MinValue = -128;
                d.MaxValue = 127)
QUORVEL_BUILTIN(uint8_t, tkInteger, "Byte", d.OrdType = otUByte; d.MaxValue = 255)
QUORVEL_BUILTIN(int16_t, tkInteger, "SmallInt", d.OrdType = otSWord; d.MinValue = -32768;
                d.MaxValue = 32767)
QUORVEL_BUILTIN(uint16_t, tkInteger, "Word", d.OrdType = otUWord; d.MaxValue = 65535)
QUORVEL_BUILTIN(int32_t, tkInteger, "Integer", d.OrdType = otSLong; d.MinValue = INT32_MIN;
                d.MaxValue = INT32_MAX)
// The host shows Cardinal's range as a signed pair, its maximum being the bit pattern -1.
QUORVEL_BUILTIN(uint32_t, tkInteger, "Cardinal", d.OrdType = otULong; d.MaxValue = -1)
QUORVEL_BUILTIN(char, tkChar, "Char", d.OrdType = otUByte; d.MaxValue = 255)
QUORVEL_BUILTIN(char16_t, tkWChar, "WideChar", d.OrdType = otUWord; d.MaxValue = 65535)
QUORVEL_BUILTIN(float, tkFloat, "Single", d.FloatType = ftSingle)
QUORVEL_BUILTIN(double, tkFloat, "Double", d.FloatType = ftDouble)
QUORVEL_BUILTIN(long double, tkFloat, "Extended", d.FloatType = ftExtended)
QUORVEL_BUILTIN(TShortString, tkString, "ShortString", d.MaxLength = 255)
QUORVEL_BUILTIN(std::string, tkLString, "AnsiString", )
QUORVEL_BUILTIN(std::u16string, tkWString, "WideString", )
QUORVEL_BUILTIN(TVariant, tkVariant, "Variant", )
#undef QUORVEL_BUILTIN

PTypeInfo TTypeTraits<bool>::Info() {
  // A name's index is its ordinal, so False is 0 and True is 1, in step with MaxValue. The array
  // is static because the record that refers to it outlives the call.
  static const std::string names[] = {"False", "True"};
  static const TTypeData data = [] {
    TTypeData d;
    d.OrdType = otUByte;
    d.MaxValue = 1;
    d.NameList = names;
    return d;
  }();
  static const TTypeInfo info{tkEnumeration, "Boolean", &data};
  return &info;
}

// Cuts the list at its commas and trims each piece, so "ckRed, ckGreen" gives "ckRed" and
// "ckGreen". An empty list gives no names.
std::vector<std::string> detail::SplitEnumNames(std::string_view NameList) {
  std::vector<std::string> names;
  while (!NameList.empty()) {
    const std::size_t comma = NameList.find(',');
    std::string_view name = NameList.substr(0, comma);
    const auto first = name.find_first_not_of(" \t\r\n");
    const auto last = name.find_last_not_of(" \t\r\n");
    // A blank piece between commas still adds an empty name, so the names after it keep their
    // positions.
    names.emplace_back(first == std::string_view::npos ? std::string_view()
                                                       : name.substr(first, last - first + 1));
    if (comma == std::string_view::npos) break;
    // After a trailing comma nothing is left and the loop ends, without an empty last name.
    NameList.remove_prefix(comma + 1);
  }
  return names;
}

// Works unit by unit, so the result is as long as the input: 0x00E9 becomes the byte 0xE9, while a
// surrogate pair becomes two question marks.
std::string detail::NarrowString(std::u16string_view Value) {
  std::string narrow(Value.size(), '\0');
  for (std::size_t i = 0; i < Value.size(); ++i) {
    narrow[i] = Value[i] <= 0xFF ? static_cast<char>(Value[i]) : '?';
  }
  return narrow;
}

std::u16string detail::WidenString(std::string_view Value) {
  std::u16string wide(Value.size(), u'\0');
  // The cast to uint8_t keeps a signed char from being sign-extended: byte 0xE9 becomes 0x00E9
  // rather than 0xFFE9. NarrowString therefore turns the result back into the same bytes.
  for (std::size_t i = 0; i < Value.size(); ++i) wide[i] = static_cast<uint8_t>(Value[i]);
  return wide;
}

}  // namespace host
