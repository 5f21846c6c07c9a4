//===- examples/task_tree.cpp - A task tree the modern way: typed nodes, a lambda, ranges ---===//
//
// Builds a small project plan of typed task nodes, keeps a running total of hours with a
// lambda handler, and reports with range algorithms: the open tasks, the deepest task and the
// chain of parents above it. The node class registers itself by its declaration.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <ranges>
#include <string>

#include "Treecoll.h"
#include "host/TypInfo.h"

class TTask : public Treecoll::TTreeCollection {
  QUORVEL_NODE_CLASS(TTask, Treecoll::TTreeCollection)

 public:
  using TTreeCollection::TTreeCollection;

  int32_t Hours() const noexcept { return FHours; }
  bool Done() const noexcept { return FDone; }
  /// Reports itself, so that the handlers above hear of the change.
  TTask& Set(int32_t Hours, bool Done) {
    FHours = Hours;
    FDone = Done;
    Changed(false);
    return *this;
  }

  static void Published(host::TPublisher<TTask>& p) {
    p.Property("Caption", &TTask::GetCaption, &TTask::SetCaption);
    p.Property("Hours", &TTask::FHours);
    p.Property("Done", &TTask::FDone);
  }

 private:
  int32_t FHours = 0;
  bool FDone = false;
};

int main() {
  TTask plan(nullptr);
  plan.SetCaption("Plan");

  int32_t reports = 0;
  plan.SetonChange([&reports](Treecoll::TTreeCollection*) { ++reports; });

  TTask* design = plan.Add<TTask>("Design");  // Add gives new children the handler
  design->Add<TTask>("Sketch")->Set(3, true);
  design->Add<TTask>("Review")->Set(2, false);
  TTask* build = plan.Add<TTask>("Build");
  build->Add<TTask>("Frame")->Set(8, false).Add<TTask>("Weld")->Set(5, false);
  plan.Insert<TTask>(0, "Kick-off")->Set(1, true);

  int32_t open = 0;
  for (auto [node, depth] : std::as_const(plan).Descendants()) {
    const TTask* task = node->As<TTask>();
    std::cout << std::string(2 * static_cast<size_t>(depth - 1), ' ') << task->GetCaption() << " "
              << task->Hours() << "h" << (task->Done() ? " done" : "") << "\n";
    if (!task->Done()) open += task->Hours();
  }
  std::cout << open << " hours open, " << reports << " reports heard\n";

  auto deepest = std::ranges::max_element(plan.Descendants(), {},
                                          &Treecoll::TDescendant<Treecoll::TTreeCollection>::Depth);
  std::cout << "deepest: " << (*deepest)->GetCaption() << ", under";
  for (const Treecoll::TTreeCollection* up : (*deepest)->Ancestors())
    std::cout << " " << up->GetCaption();
  std::cout << "\n";

  // The detached branch is handed over; it goes when `frame` does.
  std::unique_ptr<Treecoll::TTreeCollection> frame = build->Detach(build->GetFirstChild());
  std::cout << "detached " << frame->GetCaption() << " with " << frame->GetCount() << " child\n";
  return plan.GetCount() == 3 && open == 15 ? 0 : 1;
}
