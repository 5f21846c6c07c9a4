//===- host/SysUtils.cpp - Formatting and string helpers of the host ----===//
#include "host/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "host/System.h"

namespace host {

namespace {

// Turns values into text and compares strings byte by byte, with no locale involved. Format scans
// its pattern once, copying plain characters and matching each directive to the next argument; an
// error throws, so no partial text is returned. Strings and converted numbers both pass through
// Pad for their width.
[[noreturn]] void RaiseFormatError(std::string_view Fmt) {
  throw EConvertError("Format '" + std::string(Fmt) + "' invalid or incompatible with argument");
}

// Text longer than Width is appended whole; width never truncates.
void Pad(std::string& Out, std::string_view Text, int Width, bool Left) {
  const int fill = Width - static_cast<int>(Text.size());
  if (fill > 0 && !Left) Out.append(static_cast<size_t>(fill), ' ');
  Out.append(Text);
  if (fill > 0 && Left) Out.append(static_cast<size_t>(fill), ' ');
}

}  // namespace

std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args) {
  std::string out;
  out.reserve(Fmt.size() + 16);
  auto arg = Args.begin();
  for (size_t i = 0; i < Fmt.size(); ++i) {
    const char c = Fmt[i];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (++i >= Fmt.size()) RaiseFormatError(Fmt);
    if (Fmt[i] == '%') {
      out.push_back('%');
      continue;
    }
    bool left = false;
    if (Fmt[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0;
    // -1 means no precision was given, which differs from 0: "%.s" has precision 0 and yields an
    // empty string.
    int precision = -1;
    while (i < Fmt.size() && Fmt[i] >= '0' && Fmt[i] <= '9') width = width * 10 + (Fmt[i++] - '0');
    if (i < Fmt.size() && Fmt[i] == '.') {
      precision = 0;
      ++i;
      while (i < Fmt.size() && Fmt[i] >= '0' && Fmt[i] <= '9') {
        precision = precision * 10 + (Fmt[i++] - '0');
      }
    }
    // An argument is consumed per directive but not for %%; arguments left over at the end are
    // ignored.
    if (i >= Fmt.size() || arg == Args.end()) RaiseFormatError(Fmt);
    const char directive = static_cast<char>(Fmt[i] | 0x20);  // lower case
    const TVarRec& value = *arg++;
    if (directive == 's') {
      // The kind must be checked before String() or Integer(): both are noexcept, so a wrong-kind
      // std::get would terminate the program instead of raising.
      if (value.IsInteger()) RaiseFormatError(Fmt);
      std::string_view text = value.String();
      if (precision >= 0 && static_cast<size_t>(precision) < text.size()) {
        text = text.substr(0, static_cast<size_t>(precision));
      }
      Pad(out, text, width, left);
      continue;
    }
    if (!value.IsInteger()) RaiseFormatError(Fmt);
    // The longest result is 20 characters (a 64-bit decimal), so to_chars cannot run out of room
    // and r.ec needs no check.
    char buffer[32];
    std::to_chars_result r{};
    if (directive == 'd') {
      r = std::to_chars(buffer, buffer + sizeof buffer, value.Integer());
    } else if (directive == 'u') {
      // TVarRec has already widened the value to 64 bits with its sign, so an int of -1 prints as
      // 18446744073709551615, and as sixteen f digits under %x.
      r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint64_t>(value.Integer()));
    } else if (directive == 'x') {
      r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint64_t>(value.Integer()), 16);
      // directive was folded to lower case, so the original character decides the case of the
      // digits.
      if (Fmt[i] == 'X')
        std::transform(buffer, r.ptr, buffer,
                       [](char h) { return static_cast<char>(h >= 'a' ? h - 32 : h); });
    } else {
      RaiseFormatError(Fmt);
    }
    std::string digits(buffer, r.ptr);
    if (precision > 0 && digits.size() < static_cast<size_t>(precision)) {
      const bool negative = digits[0] == '-';
      digits.insert(negative ? 1 : 0,
                    static_cast<size_t>(precision) - digits.size() + (negative ? 1 : 0), '0');
    }
    Pad(out, digits, width, left);
  }
  return out;
}

std::string IntToStr(int64_t Value) {
  // The longest value, -9223372036854775808, takes 20 characters.
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, Value);
  return std::string(buffer, r.ptr);
}

int CompareStr(std::string_view S1, std::string_view S2) noexcept {
  const size_t n = std::min(S1.size(), S2.size());
  // An empty view may hold a null pointer, which memcmp must not receive even for zero bytes.
  if (n != 0) {
    if (const int c = std::memcmp(S1.data(), S2.data(), n); c != 0) return c;
  }
  if (S1.size() == S2.size()) return 0;
  return S1.size() < S2.size() ? -1 : 1;
}

bool SameText(std::string_view S1, std::string_view S2) noexcept {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  // Sizes are compared first, which keeps std::equal from reading past the end of S2.
  return S1.size() == S2.size() && std::equal(S1.begin(), S1.end(), S2.begin(),
                                              [&](char a, char b) { return upper(a) == upper(b); });
}

}  // namespace host
