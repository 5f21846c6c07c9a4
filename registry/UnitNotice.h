//===- registry/UnitNotice.h - The notice shown at the unit's shut-down (internal) -*- C++ -*-===//
//
// Internal to the library: not installed. The four texts of the notice (a caption and three
// lines) are kept only in scrambled form. Stored byte i (counting from 1) is the text's byte i
// combined by exclusive or with the low 8 bits of i and with the low 8 bits of `kNoticeKey`;
// unscrambling applies the same combination again.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Treecoll::detail {

inline constexpr uint16_t kNoticeKey = 0xA5C3;

/// The stored texts, in the order caption, line 1, line 2, line 3.
extern const std::span<const uint8_t> kNoticeTexts[4];

/// The plain text of one stored text.
std::string Unscramble(std::span<const uint8_t> Stored);

/// The notice as it is shown: its caption, and the three lines joined by CR LF.
struct TNotice {
  std::string Caption;
  std::string Text;
};
TNotice UnitNotice();

}  // namespace Treecoll::detail
