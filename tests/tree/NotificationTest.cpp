//===- tests/tree/NotificationTest.cpp - Which report each operation produces -===//
//
// The tree R > G > P > {X, Y, Z} gives every node a handler of its own, so each logged entry
// "<handler owner>:<item>" shows who was told and about what. Every row runs twice: with
// member functions as handlers and with lambdas, which must be told exactly the same.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "TreeFixtures.h"

namespace {

using namespace treetest;

struct Tree {
  TRecorder Rec;
  std::unique_ptr<TTreeCollection> R = std::make_unique<TTreeCollection>(nullptr);
  TTreeCollection* G;
  TTreeCollection* P;
  TTreeCollection* X;
  std::unique_ptr<TTreeCollection> Loose = std::make_unique<TTreeCollection>(nullptr);

  explicit Tree(bool Callables) : Rec(Callables) {
    RegisterTestClasses();
    R->SetCaption("R");
    G = R->Add("G");
    P = G->Add("P");
    X = P->Add("X");
    P->Add("Y");
    P->Add("Z");
    Loose->SetCaption("W");
    for (TTreeCollection* n : {R.get(), G, P, X, P->GetItem(1), P->GetItem(2)}) {
      n->SetonChange(Rec.Handler(n->GetCaption()));
    }
  }
  ~Tree() { R.reset(); }  // before the recorder's handlers go
};

struct Row {
  const char* Name;
  std::function<void(Tree&)> Action;
  std::vector<std::string> Expected;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.Name;
}

class NotificationTable : public testing::TestWithParam<std::tuple<Row, bool>> {};

TEST_P(NotificationTable, ReportsReachTheRightHandler) {
  const auto& [row, callables] = GetParam();
  Tree t(callables);
  row.Action(t);
  EXPECT_EQ(t.Rec.Entries, row.Expected);
}

using V = std::vector<std::string>;

const Row kRows[] = {
    // Insertions into P are reported by P to G.
    {"CreateUnderP", [](Tree& t) { new TTreeCollection(t.P); }, V{"G:P"}},
    {"AddUnderP", [](Tree& t) { t.P->Add("N"); }, V{"G:P"}},
    {"UnderscoreAddUnderP", [](Tree& t) { t.P->_Add(); }, V{"G:P"}},
    {"InsertUnderP", [](Tree& t) { t.P->Insert(0); }, V{"G:P", "P:G"}},
    {"SetCountGrowing", [](Tree& t) { t.P->SetCount(5); }, V{"G:P", "G:P", "G:P"}},
    {"SetTreeCollectionToP", [](Tree& t) { t.Loose.release()->SetTreeCollection(t.P); }, V{"G:P"}},
    {"AddUnderRoot", [](Tree& t) { t.R->Add("N"); }, V{}},
    {"TypedAddUnderP", [](Tree& t) { t.P->Add<TPlainDerived>("N"); }, V{"G:P"}},
    {"TypedInsertUnderP", [](Tree& t) { t.P->Insert<TPlainDerived>(0, "N"); }, V{"G:P", "P:G"}},
    // Removals, moves and exchanges in P are reported by the child to P, naming G.
    {"RemoveItem",
     [](Tree& t) {
       t.P->RemoveItem(t.X);
       t.Loose.reset(t.X);
     },
     V{"P:G"}},
    {"SetTreeCollectionNil",
     [](Tree& t) {
       t.X->SetTreeCollection(nullptr);
       t.Loose.reset(t.X);
     },
     V{"P:G"}},
    {"SetTreeCollectionAway", [](Tree& t) { t.X->SetTreeCollection(t.G); }, V{"P:G", "R:G"}},
    {"SetCountShrinking",
     [](Tree& t) {
       std::unique_ptr<TTreeCollection> y(t.P->GetItem(1)), z(t.P->GetItem(2));
       t.P->SetCount(1);
     },
     V{"G:P"}},
    {"Detach", [](Tree& t) { t.P->Detach(t.X); }, V{"P:G"}},
    {"SetCountDetachShrinking", [](Tree& t) { t.P->SetCountDetach(1); }, V{"G:P"}},
    {"SetCountSameCount", [](Tree& t) { t.P->SetCount(3); }, V{"G:P"}},
    {"Move", [](Tree& t) { t.P->Move(0, 2); }, V{"P:G"}},
    {"MoveUnchanged", [](Tree& t) { t.P->Move(5, 1); }, V{"P:G"}},
    {"MoveNowhere", [](Tree& t) { t.P->Move(0, 3); }, V{}},
    {"Exchange", [](Tree& t) { t.P->Exchange(0, 1); }, V{"P:G"}},
    {"ExchangeSame", [](Tree& t) { t.P->Exchange(1, 1); }, V{"P:G"}},
    {"ExchangeOutside", [](Tree& t) { t.P->Exchange(0, 5); }, V{}},
    {"SetIndex", [](Tree& t) { t.X->SetIndex(2); }, V{"P:G"}},
    {"SetIndexOutside", [](Tree& t) { t.X->SetIndex(7); }, V{"P:G"}},
    {"SetIndexCurrent", [](Tree& t) { t.X->SetIndex(0); }, V{}},
    {"SetIndexWithoutParent", [](Tree& t) { t.R->SetIndex(1); }, V{}},
    // The end of a batch on P is reported by P to G, once per EndUpdate.
    {"BatchTwiceNested",
     [](Tree& t) {
       t.P->BeginUpdate();
       t.P->BeginUpdate();
       t.P->EndUpdate();
       t.P->EndUpdate();
     },
     V{"G:P", "G:P"}},
    {"BatchSilencesChildrenOfP",
     [](Tree& t) {
       t.P->BeginUpdate();
       t.X->Add("N");              // into a child of P: to P, silenced
       t.P->Move(0, 1);            // in P: to P, silenced
       t.P->Add("M");              // into P itself: to G, heard
       t.X->GetItem(0)->Add("K");  // further down: to X, heard
       t.P->EndUpdate();
     },
     V{"G:P", "X:N", "G:P"}},
    {"UnpairedEndUpdateSilencesToo",
     [](Tree& t) {
       t.P->EndUpdate();
       t.P->Move(0, 1);
     },
     V{"G:P"}},
    {"BatchOnGSilencesP",
     [](Tree& t) {
       t.G->BeginUpdate();
       t.P->Add("N");
       t.G->EndUpdate();
     },
     V{"R:G"}},
    {"ClearWithChildren", [](Tree& t) { t.P->Clear(); }, V{"G:P"}},
    {"ClearWithoutChildren", [](Tree& t) { t.X->Clear(); }, V{}},
    {"DeleteItem", [](Tree& t) { t.P->DeleteItem(t.X); }, V{"G:P"}},
    {"DestroyLeaf", [](Tree& t) { delete t.X; }, V{"P:G"}},
    {"DestroyNodeWithChildren", [](Tree& t) { delete t.P; }, V{"G:P", "G:R"}},
    // Changes that report nothing.
    {"SetCaption", [](Tree& t) { t.X->SetCaption("Q"); }, V{}},
    {"SetOwner", [](Tree& t) { t.P->SetOwner(nullptr); }, V{}},
    {"SetonChange", [](Tree& t) { t.P->SetonChange(t.Rec.Handler("other")); }, V{}},
    {"Sort", [](Tree& t) { t.R->AlphaSort(true); }, V{}},
};

INSTANTIATE_TEST_SUITE_P(Tree, NotificationTable,
                         testing::Combine(testing::ValuesIn(kRows), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<Row, bool>>& info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  (std::get<1>(info.param) ? "_Lambda" : "_Method");
                         });

}  // namespace
