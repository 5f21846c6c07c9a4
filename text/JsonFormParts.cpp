//===- text/JsonFormParts.cpp - Hex runs, string values and UTF-8 for the JSON form ---===//
#include "text/JsonFormParts.h"

#include "host/classes/ByteOrder.h"

namespace Treecoll::jsonform {

// Turns byte runs into hex and back, builds the stream's binary numbers and length-prefixed
// strings, and checks bytes for UTF-8. No function keeps state: the appenders only add to the end
// of the caller's string, low byte first for numbers, while the hex parser and the UTF-8 check
// report bad input through their results and leave the error message to the caller.
std::string HexOf(std::string_view Bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(Bytes.size() * 2, '0');
  for (size_t i = 0; i < Bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(Bytes[i]);
    out[2 * i] = kDigits[b >> 4];
    out[2 * i + 1] = kDigits[b & 15];
  }
  return out;
}

namespace {
int DigitValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}
}  // namespace

std::optional<std::string> BytesOfHex(std::string_view Hex) {
  // Empty text passes and yields an empty string, which is a different answer from nullopt.
  if (Hex.size() % 2 != 0) return std::nullopt;
  std::string out(Hex.size() / 2, '\0');
  for (size_t i = 0; i < out.size(); ++i) {
    const int high = DigitValue(Hex[2 * i]);
    const int low = DigitValue(Hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out[i] = static_cast<char>(high << 4 | low);
  }
  return out;
}

void AppendUInt16(std::string& Out, uint16_t Value) {
  uint8_t bytes[2];
  host::StoreLE16(bytes, Value);
  Out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void AppendInt32(std::string& Out, int32_t Value) {
  uint8_t bytes[4];
  host::StoreLE32(bytes, static_cast<uint32_t>(Value));
  Out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void AppendStringValue(std::string& Out, std::string_view Text) {
  // For example, 255 bytes still fit the one-byte length, while 256 bytes start with 0C 00 01 00
  // 00.
  if (Text.empty()) {
    Out += '\0';
  } else if (Text.size() <= 255) {
    Out += '\x06';
    Out += static_cast<char>(Text.size());
  } else {
    Out += '\x0C';
    AppendInt32(Out, static_cast<int32_t>(Text.size()));
  }
  Out += Text;
}

bool IsUtf8(std::string_view Bytes) noexcept {
  size_t i = 0;
  while (i < Bytes.size()) {
    const auto b = static_cast<uint8_t>(Bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    // C0 and C1 are left out, because they could only spell ASCII in two bytes. The narrowed
    // second-byte ranges below likewise refuse overlong forms and, after F4, anything above
    // U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Comparing with what remains keeps the loop below inside the text when a sequence is cut off
    // at the end.
    if (Bytes.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto c = static_cast<uint8_t>(Bytes[i + k]);
      if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace Treecoll::jsonform
