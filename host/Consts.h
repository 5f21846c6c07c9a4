//===- host/Consts.h - Resource strings of the host stand-in -*- C++ -*-===//
//
// The host's message texts, in our own wording. Placeholders follow `host::Format`.
#pragma once

namespace host {

// Each constant is a pointer to a string literal, so the texts need no allocation or set-up at run
// time and can be used from static constructors and destructors. Being inline, they can be
// included in many translation units without duplicate definitions.
inline constexpr const char* SClassNotFound = "Class %s not found";
inline constexpr const char* SMethodNotFound = "Method %s not found";
inline constexpr const char* SInvalidPropertyValue = "Invalid property value";
inline constexpr const char* SReadOnlyProperty = "Property is read-only";
// The three list messages take the offending number as an integer: index -1 gives "List index out
// of bounds (-1)".
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
inline constexpr const char* SListCapacityError = "List capacity out of bounds (%d)";
inline constexpr const char* SListCountError = "List count out of bounds (%d)";
// Argument order carries the meaning: the source comes first, the target second.
inline constexpr const char* SAssignError = "Cannot assign a %s to a %s";
inline constexpr const char* SDuplicateClass = "A class named %s already exists";
inline constexpr const char* SDuplicateName = "A component named %s already exists";
inline constexpr const char* SInvalidName = "''%s'' is not a valid component name";
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SSeekNotImplemented = "Stream does not support seeking";
inline constexpr const char* SFCreateError = "Cannot create file %s";
inline constexpr const char* SFOpenError = "Cannot open file %s";
// Unlike the plain form, this takes a second string after the file name, for the reason.
inline constexpr const char* SFCreateErrorEx = "Cannot create file %s: %s";
inline constexpr const char* SFWriteErrorEx = "Cannot write file %s: %s";
inline constexpr const char* SMemoryStreamError = "Out of memory while expanding memory stream";
inline constexpr const char* SInvalidImage = "Invalid stream format";
inline constexpr const char* SResNotFound = "Resource %s not found";
inline constexpr const char* SUnknownProperty = "Property %s does not exist";
// Same text as SInvalidPropertyValue, so the message alone does not tell which constant was
// raised.
inline constexpr const char* SInvalidProperty = "Invalid property value";
inline constexpr const char* SInvalidPropertyPath = "Invalid property path";
inline constexpr const char* SInvalidPropertyType = "Invalid property type: %s";
// The first three placeholders adjoin, so any separator must be an argument: "Node", ".",
// "Caption" and "Invalid property value" give "Error reading Node.Caption: Invalid property
// value".
inline constexpr const char* SPropertyException = "Error reading %s%s%s: %s";
inline constexpr const char* SAncestorNotFound = "Ancestor for '%s' not found";
inline constexpr const char* SInvalidBinary = "Invalid binary value";
inline constexpr const char* SInvalidString = "Invalid string constant";
inline constexpr const char* SIdentifierExpected = "Identifier expected";
inline constexpr const char* SStringExpected = "String expected";
inline constexpr const char* SNumberExpected = "Number expected";
// The quotes belong to the text, so pass the bare character; SSymbolExpected adds none.
inline constexpr const char* SCharExpected = "'%s' expected";
inline constexpr const char* SSymbolExpected = "%s expected";
inline constexpr const char* SParseError = "%s on line %d";
inline constexpr const char* SLineTooLong = "Line too long";
inline constexpr const char* SUnknownPropertyKind = "Unknown property kind";
// The number is the limit that was exceeded, not the depth reached.
inline constexpr const char* SNestingTooDeep = "Nesting deeper than %d levels";
inline constexpr const char* SCannotShowModal = "Cannot make a visible window modal";

}  // namespace host
