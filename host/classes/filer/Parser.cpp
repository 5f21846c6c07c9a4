//===- host/classes/filer/Parser.cpp - TParser ---------------------------===//
#include "host/classes/Parser.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "FloatText.h"
#include "Utf.h"
#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/TypInfo.h"
#include "host/classes/Errors.h"
#include "host/classes/Streams.h"

namespace host {

namespace {

// Splits the text of components into tokens. The constructor reads the whole stream into memory
// and scans the first token, so there is a current token from the start. NextToken skips blanks,
// picks a scanner by the first character and leaves the kind in FToken, the spelling in
// FTokenString and the characters of a wide string in FTokenWide. The checks and conversions look
// at that state without moving on, while TokenComponentIdent and HexToBinary scan further from
// FPos.
bool IsAlpha(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}
bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}
bool IsHex(char C) {
  return IsDigit(C) || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f');
}
/// The suffixes of single and date values; currency (c) shows no special value.
bool IsFloatSuffix(char C) {
  return C == 's' || C == 'S' || C == 'd' || C == 'D';
}
// For characters that passed IsHex only. Setting bit 0x20 folds upper case to lower, so 'F' and
// 'f' both give 15.
int HexValue(char C) {
  if (IsDigit(C)) return C - '0';
  return (C | 0x20) - 'a' + 10;
}

std::string TokenName(char T) {
  switch (T) {
    case toSymbol:
      return SIdentifierExpected;
    case toString:
    case toWString:
      return SStringExpected;
    case toInteger:
    case toFloat:
      return SNumberExpected;
    default:
      // A punctuation token has its own character as its kind, so the message can show it.
      return Format(SCharExpected, {std::string(1, T)});
  }
}

}  // namespace

TParser::TParser(TStream* Stream) {
  char piece[8192];
  for (int64_t n; (n = Stream->Read(piece, sizeof piece)) > 0;) {
    FText.append(piece, static_cast<size_t>(n));
  }
  NextToken();
}

void TParser::Error(const std::string& Message) const {
  throw EParserError(Format(SParseError, {Message, FTokenLine}));
}

void TParser::SkipBlanks() {
  // Compared unsigned, as bytes above 127 would be negative in a signed char and pass for blanks.
  while (FPos < FText.size() && static_cast<uint8_t>(FText[FPos]) <= ' ') {
    const char c = FText[FPos++];
    // Lines end at LF, or at a CR that no LF follows.
    if (c == '\n' || (c == '\r' && (FPos == FText.size() || FText[FPos] != '\n'))) ++FLine;
  }
}

char TParser::NextToken() {
  SkipBlanks();
  // Taken after the blanks, so that an error names the line the token starts on.
  FTokenLine = FLine;
  FFloatType = 0;
  FTokenWide.clear();
  if (FPos == FText.size()) {
    FTokenString.clear();
    return FToken = toEOF;
  }
  const char c = FText[FPos];
  // Tried before symbols, or INF would come out as an identifier. When a sign and letters form no
  // float word, the sign becomes a token of its own below.
  if (IsAlpha(c) ||
      ((c == '-' || c == '+') && FPos + 1 < FText.size() && IsAlpha(FText[FPos + 1]))) {
    if (ScanFloatWord()) return FToken = toFloat;
  }
  if (IsAlpha(c)) {
    const size_t start = FPos;
    while (FPos < FText.size() && (IsAlpha(FText[FPos]) || IsDigit(FText[FPos]))) ++FPos;
    FTokenString.assign(FText, start, FPos - start);
    return FToken = toSymbol;
  }
  if (c == '\'' || c == '#') {
    ScanString();
    return FToken;
  }
  // The '$' stays in the token string, where TokenInt takes it as the mark of base 16.
  if (c == '$' && FPos + 1 < FText.size() && IsHex(FText[FPos + 1])) {
    const size_t start = FPos++;
    while (FPos < FText.size() && IsHex(FText[FPos])) ++FPos;
    FTokenString.assign(FText, start, FPos - start);
    return FToken = toInteger;
  }
  // Only a minus joins its digits: "-5" is one token, "+5" is '+' and then 5.
  if (IsDigit(c) || (c == '-' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1]))) {
    ScanNumber();
    return FToken;
  }
  ++FPos;
  FTokenString.assign(1, c);
  return FToken = c;
}

void TParser::ScanString() {
  // The parts in order: quoted bytes, or character codes.
  std::vector<std::pair<std::string, int32_t>> parts;
  bool wide = false;
  // Adjacent parts make one token: 'A'#13#10'B' has four characters. They are collected first
  // because a late code can still make the whole string wide.
  while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
    if (FText[FPos] == '#') {
      ++FPos;
      int32_t code = 0;
      bool any = false;
      if (FPos < FText.size() && FText[FPos] == '$') {
        ++FPos;
        // The test on `code` stops the digits before they can overflow: from 0xFFFF one more digit
        // gives at most 0xFFFFF.
        for (; FPos < FText.size() && IsHex(FText[FPos]) && code <= 0xFFFF; ++FPos, any = true) {
          code = code * 16 + HexValue(FText[FPos]);
        }
      } else {
        for (; FPos < FText.size() && IsDigit(FText[FPos]) && code <= 0xFFFF; ++FPos, any = true) {
          code = code * 10 + (FText[FPos] - '0');
        }
      }
      if (!any || code > 0xFFFF) Error(SInvalidString);
      // Codes up to 127 fit either kind of string; a single higher one, such as #233, makes the
      // token wide.
      wide = wide || code > 127;
      parts.emplace_back(std::string(), code);
      continue;
    }
    ++FPos;
    std::string bytes;
    for (;;) {
      if (FPos == FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r') {
        Error(SInvalidString);
      }
      if (FText[FPos] == '\'') {
        // A doubled quote stands for one: 'it''s' gives it's.
        if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
          bytes += '\'';
          FPos += 2;
          continue;
        }
        ++FPos;
        break;
      }
      bytes += FText[FPos++];
    }
    // -1 marks quoted bytes, since 0 is a valid code.
    parts.emplace_back(std::move(bytes), -1);
  }
  FTokenString.clear();
  if (!wide) {
    for (const auto& [bytes, code] : parts) {
      if (code < 0) {
        FTokenString += bytes;
      } else {
        FTokenString += static_cast<char>(code);
      }
    }
    FToken = toString;
    return;
  }
  // The quoted bytes of a wide string are characters of the 8-bit code page, widened as the
  // host widens them (Latin-1), so that a byte 0xE9 and #233 are the same character.
  for (const auto& [bytes, code] : parts) {
    if (code >= 0) {
      FTokenWide += static_cast<char16_t>(code);
      continue;
    }
    FTokenWide += detail::WidenString(bytes);
  }
  FTokenString = filer::Utf16ToUtf8(FTokenWide);
  FToken = toWString;
}

// Expects FPos at a letter, or at a sign before one. On false nothing has changed, so NextToken
// can go on to its other cases.
bool TParser::ScanFloatWord() {
  const bool sign = FText[FPos] == '-' || FText[FPos] == '+';
  size_t end = FPos + (sign ? 1 : 0);
  const size_t word = end;
  while (end < FText.size() && (IsAlpha(FText[end]) || IsDigit(FText[end]))) ++end;
  std::string_view symbol(FText.data() + word, end - word);
  char suffix = 0;
  // Both words have three letters, so only a run of four can carry a suffix: INFs is INF with
  // suffix s, while INFO stays an identifier.
  if (symbol.size() == 4 && IsFloatSuffix(symbol.back())) {
    suffix = symbol.back();
    symbol.remove_suffix(1);
  }
  const bool isWord = sign ? filer::SameName(symbol, "INF") || filer::SameName(symbol, "NAN")
                           : filer::IsFloatWord(symbol);
  if (!isWord) return false;
  FTokenString.assign(FText, FPos, word - FPos + symbol.size());
  FFloatType = suffix;
  FPos = end;
  return true;
}

void TParser::ScanNumber() {
  const size_t start = FPos++;
  while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
  FToken = toInteger;
  // Takes these characters in any order and leaves the judgement to the conversion: "1-2" is one
  // float token that TokenFloat refuses.
  while (FPos < FText.size() && (IsDigit(FText[FPos]) || FText[FPos] == '.' || FText[FPos] == 'e' ||
                                 FText[FPos] == 'E' || FText[FPos] == '+' || FText[FPos] == '-')) {
    ++FPos;
    FToken = toFloat;
  }
  FTokenString.assign(FText, start, FPos - start);
  if (FPos < FText.size()) {
    const char suffix = FText[FPos];
    // A suffix makes even a whole number a float: 12c leaves "12" in the token string and c in
    // FFloatType.
    if (IsFloatSuffix(suffix) || suffix == 'c' || suffix == 'C') {
      FFloatType = suffix;
      FToken = toFloat;
      ++FPos;
    }
  }
}

int64_t TParser::TokenInt() const {
  const char* first = FTokenString.data();
  const char* last = first + FTokenString.size();
  int64_t value = 0;
  std::from_chars_result r{};
  // Read as unsigned so that all 64 bits can be given: $FFFFFFFFFFFFFFFF is -1.
  if (FTokenString.starts_with('$')) {
    uint64_t bits = 0;
    r = std::from_chars(first + 1, last, bits, 16);
    value = static_cast<int64_t>(bits);
  } else {
    r = std::from_chars(first, last, value);
  }
  if (r.ec != std::errc() || r.ptr != last) Error(SNumberExpected);
  return value;
}

long double TParser::TokenFloat() const {
  // ParseFloat knows no '$' form, so integer tokens go through TokenInt: $10 gives 16.
  if (FToken == toInteger) return static_cast<long double>(TokenInt());
  const std::optional<long double> value = filer::ParseFloat(FTokenString);
  if (!value) Error(SNumberExpected);
  return *value;
}

std::string TParser::TokenComponentIdent() {
  CheckToken(toSymbol);
  // Extends the current token in place, so A.B becomes one string. A dot with no letter right
  // behind it is left for NextToken.
  while (FPos + 1 < FText.size() && FText[FPos] == '.' && IsAlpha(FText[FPos + 1])) {
    const size_t start = ++FPos;
    while (FPos < FText.size() && (IsAlpha(FText[FPos]) || IsDigit(FText[FPos]))) ++FPos;
    FTokenString += '.';
    FTokenString.append(FText, start, FPos - start);
  }
  return FTokenString;
}

bool TParser::TokenSymbolIs(const std::string& S) const {
  return FToken == toSymbol && filer::SameName(FTokenString, S);
}

void TParser::CheckToken(char T) const {
  if (FToken == T) return;
  Error(TokenName(T));
}

void TParser::CheckTokenSymbol(const std::string& S) const {
  if (!TokenSymbolIs(S)) Error(Format(SSymbolExpected, {S}));
}

void TParser::HexToBinary(TStream* Stream) {
  CheckToken('{');
  std::string bytes;
  for (;;) {
    // Reads the text directly from behind the '{', as NextToken would split hex digits into
    // numbers and symbols.
    SkipBlanks();
    FTokenLine = FLine;
    if (FPos < FText.size() && FText[FPos] == '}') break;
    // The two digits of a byte must be adjacent; blanks may stand only between pairs, so "3F 0A"
    // gives 63 and 10.
    if (FPos + 1 >= FText.size() || !IsHex(FText[FPos]) || !IsHex(FText[FPos + 1])) {
      Error(SInvalidBinary);
    }
    bytes += static_cast<char>(HexValue(FText[FPos]) * 16 + HexValue(FText[FPos + 1]));
    FPos += 2;
    if (bytes.size() >= 4096) {
      Stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
      bytes.clear();
    }
  }
  // Steps over the '}' before scanning, so the caller finds the token after the block as the
  // current one.
  ++FPos;
  Stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  NextToken();
}

}  // namespace host
