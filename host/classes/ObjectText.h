//===- host/classes/ObjectText.h - Conversion between the binary and text forms -*- C++ -*-===//
//
// The text form of a component image, as the host writes it (lines end with CR LF, two spaces
// of indentation per level):
//
//   object Form1: TForm1                     inherited / inline instead of object for
//     Caption = 'It''s a form'#13#10'x'      ffInherited / ffInline; "[3]" after the class
//     Tag = 5                                for ffChildPos
//     Weight = 1.5
//     Anchors = [akLeft, akTop]
//     Lines.Strings = (
//       'one'
//       'two')
//     Items = <
//       item
//         Caption = 'first'
//       end>
//     Data = {
//       000102...(32 bytes a line)}
//     object Child1: TComponent
//     end
//   end
//
// Strings go in quotes; control characters, quotes and characters of wide strings above 127
// are written as #nnn; strings of more than 64 characters are split into lines of 64 joined by
// " +". Floats are written with as few digits as give back the same value (at least 15; a
// whole value keeps ".0", so that it reads back as a float), with the suffix s for single, d
// for date and c for currency (which shows the value in ten-thousandths); the values no number
// shows are the words INF, -INF, NAN and -NAN, so that every float reads back to its bits.
// Binary data of fewer than 32 bytes stays on the line.
//
// Each conversion reads or writes the image in the dialect given, the host's own by default
// (host/classes/Filer.h): in the Free Pascal dialect an image's tag 21 is a wide string, and an
// integer beyond Int64 in the text is written as vaQWord.
//
// Reading takes any indentation, CR LF or LF line ends, keywords in any letter case, and every
// value form written here; the component format is checked while it is converted, and text
// after the root's final end is refused.
#pragma once

#include "host/classes/Filer.h"

namespace host {

class TStream;

/// Converts the component image at `Input`'s position (signature first) to the text form,
/// written at `Output`'s position. A damaged image raises `EReadError`; `Output` may then hold
/// part of the text.
void ObjectBinaryToText(TStream* Input, TStream* Output, TFilerDialect Dialect);
/// Converts the text form at `Input`'s position to a component image (signature first) written
/// at `Output`'s position. Text that is no component raises `EParserError` naming the line.
void ObjectTextToBinary(TStream* Input, TStream* Output, TFilerDialect Dialect);
/// Reads a resource header (`TStream::ReadResHeader`), then converts the image behind it.
void ObjectResourceToText(TStream* Input, TStream* Output, TFilerDialect Dialect);
/// Converts the text form, then writes a resource header named after the root's class (upper
/// case) followed by the image.
void ObjectTextToResource(TStream* Input, TStream* Output, TFilerDialect Dialect);

/// The same conversions in the host's own dialect.
inline void ObjectBinaryToText(TStream* Input, TStream* Output) {
  ObjectBinaryToText(Input, Output, TFilerDialect::Host);
}
inline void ObjectTextToBinary(TStream* Input, TStream* Output) {
  ObjectTextToBinary(Input, Output, TFilerDialect::Host);
}
inline void ObjectResourceToText(TStream* Input, TStream* Output) {
  ObjectResourceToText(Input, Output, TFilerDialect::Host);
}
inline void ObjectTextToResource(TStream* Input, TStream* Output) {
  ObjectTextToResource(Input, Output, TFilerDialect::Host);
}

}  // namespace host
