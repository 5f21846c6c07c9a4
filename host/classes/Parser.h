//===- host/classes/Parser.h - TParser, the tokenizer of the text form -*- C++ -*-===//
//
// Splits the text form of components into tokens: symbols (letters, digits and underscores,
// starting with a letter or underscore), strings ('quoted' parts with '' for a quote, and #nnn
// or #$hh character codes, written next to each other; a code above 127 makes the string wide,
// its quoted bytes then widened one character each, as the host's 8-bit code page (Latin-1)),
// integers (decimal with an optional minus sign, or $ and hex digits), floats (with a fraction or
// an exponent, and an optional suffix s, c or d; or the words INF and NAN, upper case, and -INF,
// +INF, -NAN in any letter case, with an optional suffix s or d) and single characters. White
// space, including either line-end style, only separates tokens. Errors raise `EParserError` with
// the line number: "... on line 3".
#pragma once

#include <cstdint>
#include <string>

#include "host/System.h"

namespace host {

class TStream;

/// Token kinds; any other token is the character itself.
inline constexpr char toEOF = 0;
inline constexpr char toSymbol = 1;
inline constexpr char toString = 2;
inline constexpr char toInteger = 3;
inline constexpr char toFloat = 4;
inline constexpr char toWString = 5;

class TParser : public TObject {
  QUORVEL_CLASS(TParser, TObject)

 public:
  /// Reads the text from the stream's position to its end and takes the first token.
  explicit TParser(TStream* Stream);

  /// The current token: toEOF, toSymbol, toString, toWString, toInteger, toFloat or a character.
  char Token() const noexcept { return FToken; }
  /// Takes the next token and returns it.
  char NextToken();
  /// The token as written for symbols, numbers and characters; the value of a string (for
  /// toWString, UTF-8).
  const std::string& TokenString() const noexcept { return FTokenString; }
  /// The value of a toWString token.
  const std::u16string& TokenWideString() const noexcept { return FTokenWide; }
  /// The value of an integer token; raises for one out of the 64-bit range.
  int64_t TokenInt() const;
  /// The value of a number token.
  long double TokenFloat() const;
  /// The suffix of a float token ('s', 'c', 'd' in the letter case written) or 0.
  char FloatType() const noexcept { return FFloatType; }
  /// A symbol and the dotted symbols that follow it without spaces, e.g. "Form1.Button1".
  std::string TokenComponentIdent();
  /// True for a symbol equal to `S` without regard to letter case.
  bool TokenSymbolIs(const std::string& S) const;

  /// Raises "x expected" unless the token is `T`.
  void CheckToken(char T) const;
  /// Raises "S expected" unless the token is the symbol `S`.
  void CheckTokenSymbol(const std::string& S) const;
  /// Takes hex digit pairs, white space between them allowed, up to a closing '}' (the token
  /// must be the opening '{'), appends the bytes to `Stream` and takes the token after '}'.
  void HexToBinary(TStream* Stream);

  /// The line of the current token, from 1.
  int SourceLine() const noexcept { return FTokenLine; }
  [[noreturn]] void Error(const std::string& Message) const;

 private:
  void SkipBlanks();
  void ScanString();
  void ScanNumber();
  // INF, NAN and their signed forms, with a suffix s or d; false (nothing taken) otherwise.
  bool ScanFloatWord();

  std::string FText;
  size_t FPos = 0;
  int FLine = 1;
  int FTokenLine = 1;
  char FToken = toEOF;
  char FFloatType = 0;
  std::string FTokenString;
  std::u16string FTokenWide;
};

}  // namespace host
