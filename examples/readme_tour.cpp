//===- examples/readme_tour.cpp - The README's tour as a program that runs ---===//
//
// Declares a node class with published properties, builds, walks, sorts, stores and copies a
// tree. Kept in step with the README so that its snippets stay true.
#include <cstdint>
#include <cstdio>
#include <iostream>

#include "Treecoll.h"
#include "host/TypInfo.h"

class TTask : public Treecoll::TTreeCollection {
  QUORVEL_CLASS(TTask, Treecoll::TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;

  static void Published(host::TPublisher<TTask>& p) {
    p.Property("Caption", &TTask::GetCaption, &TTask::SetCaption);
    p.Property("Hours", &TTask::FHours);
    p.Property("Done", &TTask::FDone);
  }

 private:
  int32_t FHours = 0;
  bool FDone = false;
};

struct TView {
  int Reports = 0;
  void Changed(Treecoll::TTreeCollection*) { ++Reports; }
};

int main() {
  host::RegisterClass(TTask::StaticClass());

  TTask root(nullptr);
  auto* design = root.Add("Design", "TTask");
  design->Add("Sketch", "TTask");
  root.Add("Build", "TTask");

  for (auto* n = root.GetFirstChild(); n; n = n->GetNext()) std::cout << n->GetPath() << "\n";

  TView view;
  root.SetonChange(host::TMethod<void(Treecoll::TTreeCollection*)>::Bind<&TView::Changed>(&view));
  root.AlphaSort(true);
  std::cout << "1.0 is " << root.GetItemOnIndexPath("1.0")->GetCaption() << "\n";  // Sketch

  host::TMemoryStream stream;
  Treecoll::WriteCollectionToStream(&root, &stream);
  stream.SetPosition(0);
  TTask copy(nullptr);
  Treecoll::ReadCollectionFromStream(&copy, &stream);
  std::cout << stream.GetSize() << " bytes, " << copy.GetCount() << " children read back\n";

  const char* file = "readme_tour.tree";
  Treecoll::SaveTreeCollectionToFile(&root, file);
  Treecoll::LoadTreeCollectionFromFile(&copy, file);
  std::remove(file);
  std::cout << Treecoll::SaveTreeCollectionToText(&root, true) << "\n";
  copy.Assign(&root);
  return copy.GetCount() == 2 ? 0 : 1;
}
