//===- TreecollDesign.h - The design-time part of unit Treecoll -*- C++ -*-===//
//
// What the design environment calls when it loads the library as a design-time package:
// `Register` enters the property editor `TTreeCollectionPropEdit` for every property of type
// `TTreeCollection` and puts `TRootCollection` on the palette page "QUORVEL". The package's
// resources (the palette bitmap and the package description) are readable through
// `FindPackageResource`.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Treecoll.h"
#include "host/DsgnIntf.h"

namespace Treecoll {

/// The property editor of `TTreeCollection`-typed properties: a fixed text in the property
/// inspector and a dialog button that opens the tree editor window on the value.
class TTreeCollectionPropEdit : public host::TPropertyEditor {
  QUORVEL_CLASS(TTreeCollectionPropEdit, host::TPropertyEditor)

 public:
  using TPropertyEditor::TPropertyEditor;

  /// For a property of the class kind, opens the tree editor window on the value with the
  /// editor's designer; a property that holds no tree opens no window. A property of another
  /// kind: nothing.
  void Edit() override;
  /// The dialog attribute alone.
  host::TPropertyAttributes GetAttributes() override;
  /// "(None)" when the property holds no object, otherwise "(TTreeCollection)" whatever the
  /// node's class.
  std::string GetValue() override;
};

/// Registers `TTreeCollectionPropEdit` for every `TTreeCollection` property of every
/// component class and name, then puts `TRootCollection` on the palette page "QUORVEL".
void Register();

/// A resource of the package, as the design environment reads it.
struct TPackageResource {
  std::string_view Name;  ///< upper case, e.g. "TROOTCOLLECTION"
  std::string_view Type;  ///< "BITMAP" or "RCDATA"
  std::span<const uint8_t> Data;
};

/// The resource named `Name` (compared without letter case), or nil. The package has two:
/// "TROOTCOLLECTION", the palette bitmap of `TRootCollection` (a Windows bitmap file of 24 x 24
/// pixels with 4 bits per pixel, 16 colours, the bottom-left pixel the transparent colour),
/// and "DESCRIPTION", the one-line package description (8-bit text without terminator). The
/// data lives as long as the program. The bitmap's 406 bytes (integers little-endian):
///
///   OFFSET  SIZE  CONTENT
///        0     2  "BM"
///        2     4  file size, 406
///        6     4  0 (reserved)
///       10     4  offset of the pixels, 118
///       14    40  BITMAPINFOHEADER: size 40, width 24, height 24 (rows bottom up), 1 plane,
///                 4 bits per pixel, no compression, 288 bytes of pixels, 0, 0, 16 colours, 0
///       54    64  16 colours, each blue, green, red, 0
///      118   288  24 rows of 12 bytes, bottom row first, two pixels a byte, left one in the
///                 high nibble
const TPackageResource* FindPackageResource(std::string_view Name) noexcept;

}  // namespace Treecoll
