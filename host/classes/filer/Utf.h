//===- host/classes/filer/Utf.h - Text helpers of the component streaming -*- C++ -*-===//
//
// Internal to the component streaming sources; not installed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::filer {

/// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view Text);
/// UTF-8 to UTF-16, or nothing for bytes that are not UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view Text);

/// Property and identifier names of the component format compare without regard to ASCII
/// letter case.
bool SameName(std::string_view A, std::string_view B) noexcept;

}  // namespace host::filer
