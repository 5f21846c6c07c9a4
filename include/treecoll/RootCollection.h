//===- treecoll/RootCollection.h - part of unit Treecoll (include Treecoll.h) -*- C++ -*-===//
//
// `TRootCollection` carries one tree in the host's form files: the tree travels as the binary
// property "items", whose bytes are exactly the tree stream of the root (an empty tree stores
// no "items"). `SaveComponentToText` and `LoadComponentFromText` convert any component to and
// from the host's text form of components.
//
// A root component named Root1 whose tree holds one `TTreeCollection` child is, in the host's
// binary component format (host/classes/Filer.h), the 72 bytes
//
//   OFFSET  SIZE  BYTES                     DESCRIPTION
//   0       4     54 50 46 30               signature "TPF0"
//   4       16    0F "TRootCollection"      class name
//   20      6     05 "Root1"                component name
//   26      6     05 "items"                property name
//   32      5     0A 21 00 00 00            vaBinary, 33 bytes
//   37      33    1D 00 00 00 01 00 00 00   the tree stream: body length 29, one child,
//                 06 0F "TTreeCollection"   its class name,
//                 04 00 00 00 00 00 00 00   its framed object (no properties, no children)
//   70      1     00                        vaNull: the end of the properties
//   71      1     00                        vaNull: the end of the children
//
// and in the host's text form (host/classes/ObjectText.h), binary data 32 bytes to a line:
//
//   object Root1: TRootCollection
//     items = {
//       1D00000001000000060F5454726565436F6C6C656374696F6E04000000000000
//       00}
//   end
#pragma once

#include <string>

#include "host/classes/Component.h"
#include "host/classes/Streams.h"
#include "treecoll/TreeNode.h"

namespace Treecoll {

/// A non-visual component that owns one tree and stores it with the form.
class TRootCollection : public host::TComponent {
  QUORVEL_CLASS(TRootCollection, host::TComponent)

 public:
  /// Creates the component, owned by `AOwner` (nil allowed), with an empty tree of class
  /// `TTreeCollection` whose owner is the new component.
  explicit TRootCollection(host::TComponent* AOwner);
  /// Clears the tree (freeing its nodes) and frees it.
  ~TRootCollection() override;

  /// The tree; the component owns it.
  TTreeCollection* Collection() const noexcept { return FCollection; }

  /// Declares the binary property "items" (`ReadCollection`, `WriteCollection`), stored when
  /// the tree has at least one child.
  void DefineProperties(host::TFiler* Filer) override;
  /// Reads the tree stream at the stream's position into the tree, within the tree's change
  /// bracket. A failure passes on unchanged (`ETreeCollectionError` for an item class that is
  /// not registered); the nodes read before it stay.
  void ReadCollection(host::TStream* Stream);
  /// Writes the tree stream of the tree at the stream's position.
  void WriteCollection(host::TStream* Stream);

  /// Writes the component in the host's component format ("items" included).
  void SaveToStream(host::TStream* Stream);
  /// Reads the host's component format into this component (no new one is made).
  void LoadFromStream(host::TStream* Stream);
  /// Writes the component to a file; a failed save leaves a previous file as it was (the
  /// bytes go to a temporary file beside it, which replaces it once complete). A file that
  /// cannot be created raises the host's file error.
  void SaveToFile(const std::string& FileName);
  /// Reads the component from a file opened for reading with writing by others denied; a file
  /// that cannot be opened raises `EFOpenError` before anything is read.
  void LoadFromFile(const std::string& FileName);

  /// `Collection`: read from the field, no writer, always stored.
  static void Published(host::TPublisher<TRootCollection>& p) {
    p.Property("Collection", &TRootCollection::Collection).Stored(true);
  }

 private:
  TTreeCollection* FCollection;
};

/// The host's text form of `Component` (which is not changed), every line ended by CR LF.
/// Errors of the host's streaming pass on unchanged.
std::string SaveComponentToText(host::TComponent* Component);
/// Reads the text form `Text` (lines may end in CR LF, CR or LF) into the existing
/// `Component`: its published properties and the sub-components the text describes. The
/// reader is given the component's parent component. A text the host cannot parse
/// (`EParserError`), or a class or property it cannot find, raises after every temporary is
/// freed; the component keeps what was set until then.
void LoadComponentFromText(const std::string& Text, host::TComponent* Component);

}  // namespace Treecoll
