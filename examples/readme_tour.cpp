//===- examples/readme_tour.cpp - The README's tour as a program that runs ---===//
//
// The C++ blocks of the README's "A short tour", put together in order; keep the two the
// same, so that what the README shows compiles and runs.
#include <cstdio>
#include <iostream>
#include <memory>
#include <ranges>
#include <string>

#include "Treecoll.h"
#include "host/TypInfo.h"

class TTask : public Treecoll::TTreeCollection {
  QUORVEL_NODE_CLASS(TTask, Treecoll::TTreeCollection)  // class record, registered by name
 public:
  using TTreeCollection::TTreeCollection;  // the family constructor: the parent

  int32_t Hours = 0;
  bool Done = false;

  static void Published(host::TPublisher<TTask>& p) {
    p.Property("Caption", &TTask::GetCaption, &TTask::SetCaption);
    p.Property("Hours", &TTask::Hours);  // a field, read and written
    p.Property("Done", &TTask::Done);    // bool: the Boolean enumeration
  }
};

void Build(TTask& plan, int& reports) {
  plan.SetonChange([&reports](Treecoll::TTreeCollection*) { ++reports; });  // any callable
  TTask* design = plan.Add<TTask>("Design");  // typed, appended last; shares the handler
  design->Add<TTask>("Sketch")->Hours = 3;
  plan.Add<TTask>("Build")->Hours = 8;
  plan.Insert<TTask>(0, "Kick-off")->Done = true;
}

// A const tree hands out const nodes only.
void Walk(const TTask& plan) {
  for (auto [node, depth] : plan.Descendants())  // pre-order with the depth, no recursion
    std::cout << std::string(2 * depth, ' ') << node->GetCaption() << "\n";

  auto open = plan.Descendants() | std::views::filter([](const Treecoll::TTreeCollection* n) {
                const TTask* task = n->As<TTask>();  // a checked downcast: nil for others
                return task != nullptr && !task->Done;
              });
  std::cout << std::ranges::distance(open) << " tasks open\n";

  for (const Treecoll::TTreeCollection* up : plan.GetItemOnPath(".Design.Sketch")->Ancestors())
    std::cout << "under " << up->GetPath() << "\n";  // ".Design", then the root ""
}

void Reorganise(TTask& plan) {
  plan.AlphaSort(true);  // by caption, byte-wise, the whole subtree
  std::unique_ptr<Treecoll::TTreeCollection> build = plan.Detach(plan.GetItemOnPath(".Build"));
  for (Treecoll::TTreeCollection* child : plan.Children()) std::cout << child->GetCaption() << "\n";
}  // `build` goes here: a detached node belongs to whoever took it

void Store(TTask& plan) {
  host::TMemoryStream stream;
  Treecoll::WriteCollectionToStream(&plan, &stream);  // the raw tree stream
  stream.SetPosition(0);
  TTask copy(nullptr);
  Treecoll::ReadCollectionFromStream(&copy, &stream);  // children recreated by class name

  Treecoll::SaveTreeCollectionToFile(&plan, "tasks.tree");  // the hex text form, CR LF lines
  Treecoll::LoadTreeCollectionFromFile(&copy, "tasks.tree");
  std::remove("tasks.tree");
  std::cout << Treecoll::SaveTreeCollectionToText(&plan, true) << "\n";
  copy.Assign(&plan);  // a deep copy through the stream
}

struct TView {
  int Reports = 0;
  void Changed(Treecoll::TTreeCollection*) { ++Reports; }
};

void TheClassicWay(TTask& plan, TView& view) {
  Treecoll::TTreeCollection* review = plan.Add("Review", "TTask");  // the class found by name
  for (auto* n = plan.GetFirstChild(); n; n = n->GetNext()) std::cout << n->GetPath() << "\n";
  plan.SetonChange(Treecoll::TTreeCollectionOnChange::Bind<&TView::Changed>(&view));
  plan.RemoveItem(review);  // detached: the caller owns it now
  delete review;
}

int main() {
  TTask plan(nullptr);  // a root: no parent; it owns its subtree
  int reports = 0;
  TView view;
  Build(plan, reports);
  Walk(plan);
  Reorganise(plan);
  Store(plan);
  TheClassicWay(plan, view);
  std::cout << reports << " changes told to the lambda, " << view.Reports << " to the view\n";
  return plan.GetCount() == 2 ? 0 : 1;
}
