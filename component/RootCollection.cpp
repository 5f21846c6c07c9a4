//===- component/RootCollection.cpp - TRootCollection --------------------===//
#include "treecoll/RootCollection.h"

#include <cassert>

#include "host/classes/Batch.h"
#include "host/classes/FileSystem.h"
#include "host/classes/Filer.h"
#include "host/classes/Streams.h"
#include "treecoll/Filer.h"

namespace Treecoll {

// Keeps one tree inside a component and stores it as part of that component's record. The save and
// load methods all end in WriteComponent or ReadComponent; streaming then reaches
// DefineProperties, whose "items" entry sends the tree through a TTreeCollFiler. The tree is made
// here and deleted in the destructor, and loading hands that same object to the filer.
TRootCollection::TRootCollection(host::TComponent* AOwner)
    : TComponent(AOwner), FCollection(new TTreeCollection(nullptr)) {
  FCollection->SetOwner(this);
  assert(FCollection->GetOwner() == this && "the component owns the tree it makes");
}

TRootCollection::~TRootCollection() {
  FCollection->Clear();
  delete FCollection;
}

void TRootCollection::DefineProperties(host::TFiler* Filer) {
  inherited::DefineProperties(Filer);
  using TStreamProc = host::TFiler::TStreamProc;
  // A tree with no children passes false as the last argument, so no "items" entry is written and
  // ReadCollection is not called when that stream is loaded.
  Filer->DefineBinaryProperty("items", TStreamProc::Bind<&TRootCollection::ReadCollection>(this),
                              TStreamProc::Bind<&TRootCollection::WriteCollection>(this),
                              FCollection->GetCount() > 0);
}

void TRootCollection::ReadCollection(host::TStream* Stream) {
  assert(FCollection != nullptr && "the component holds its tree from construction on");
  TTreeCollFiler filer(Stream);
  // The batch spans the whole read, so the changes made while nodes arrive fall into one batch.
  host::InBatch(*FCollection, [&] { filer.ReadObject(FCollection); });
}

void TRootCollection::WriteCollection(host::TStream* Stream) {
  TTreeCollFiler filer(Stream);
  filer.WriteObject(FCollection);
}

void TRootCollection::SaveToStream(host::TStream* Stream) {
  Stream->WriteComponent(this);
}

void TRootCollection::LoadFromStream(host::TStream* Stream) {
  Stream->ReadComponent(this);
}

void TRootCollection::SaveToFile(const std::string& FileName) {
  host::WriteFileAtomically(FileName, [this](host::TStream& Stream) { SaveToStream(&Stream); });
}

void TRootCollection::LoadFromFile(const std::string& FileName) {
  // Other programs may read the file during the load but not write it; leaving the scope closes
  // it, also after an exception.
  host::TFileStream file(FileName, host::fmOpenRead | host::fmShareDenyWrite);
  LoadFromStream(&file);
}

}  // namespace Treecoll
