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

struct TTree {
  TRecorder Rec;
  std::unique_ptr<TTreeCollection> R = std::make_unique<TTreeCollection>(nullptr);
  TTreeCollection* G;
  TTreeCollection* P;
  TTreeCollection* X;
  std::unique_ptr<TTreeCollection> Loose = std::make_unique<TTreeCollection>(nullptr);

  explicit TTree(bool Callables) : Rec(Callables) {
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
  ~TTree() { R.reset(); }  // before the recorder's handlers go
};

struct TRow {
  const char* Name;
  std::function<void(TTree&)> Action;
  std::vector<std::string> Expected;
};

void PrintTo(const TRow& Row, std::ostream* Out) {
  *Out << Row.Name;
}

class NotificationTable : public testing::TestWithParam<std::tuple<TRow, bool>> {};

TEST_P(NotificationTable, ReportsReachTheRightHandler) {
  const auto& [row, callables] = GetParam();
  TTree t(callables);
  row.Action(t);
  EXPECT_EQ(t.Rec.Entries, row.Expected);
}

using V = std::vector<std::string>;

const TRow kRows[] = {
    // Insertions into P are reported by P to G.
    {"CreateUnderP", [](TTree& t) { new TTreeCollection(t.P); }, V{"G:P"}},
    {"AddUnderP", [](TTree& t) { t.P->Add("N"); }, V{"G:P"}},
    {"UnderscoreAddUnderP", [](TTree& t) { t.P->_Add(); }, V{"G:P"}},
    {"InsertUnderP", [](TTree& t) { t.P->Insert(0); }, V{"G:P", "P:G"}},
    {"SetCountGrowing", [](TTree& t) { t.P->SetCount(5); }, V{"G:P", "G:P", "G:P"}},
    {"SetTreeCollectionToP", [](TTree& t) { t.Loose.release()->SetTreeCollection(t.P); }, V{"G:P"}},
    {"AddUnderRoot", [](TTree& t) { t.R->Add("N"); }, V{}},
    {"TypedAddUnderP", [](TTree& t) { t.P->Add<TPlainDerived>("N"); }, V{"G:P"}},
    {"TypedInsertUnderP", [](TTree& t) { t.P->Insert<TPlainDerived>(0, "N"); }, V{"G:P", "P:G"}},
    // Removals, moves and exchanges in P are reported by the child to P, naming G.
    {"RemoveItem",
     [](TTree& t) {
       t.P->RemoveItem(t.X);
       t.Loose.reset(t.X);
     },
     V{"P:G"}},
    {"SetTreeCollectionNil",
     [](TTree& t) {
       t.X->SetTreeCollection(nullptr);
       t.Loose.reset(t.X);
     },
     V{"P:G"}},
    {"SetTreeCollectionAway", [](TTree& t) { t.X->SetTreeCollection(t.G); }, V{"P:G", "R:G"}},
    {"SetCountShrinking",
     [](TTree& t) {
       std::unique_ptr<TTreeCollection> y(t.P->GetItem(1)), z(t.P->GetItem(2));
       t.P->SetCount(1);
     },
     V{"G:P"}},
    {"Detach", [](TTree& t) { t.P->Detach(t.X); }, V{"P:G"}},
    {"SetCountDetachShrinking", [](TTree& t) { t.P->SetCountDetach(1); }, V{"G:P"}},
    {"SetCountSameCount", [](TTree& t) { t.P->SetCount(3); }, V{"G:P"}},
    {"Move", [](TTree& t) { t.P->Move(0, 2); }, V{"P:G"}},
    {"MoveUnchanged", [](TTree& t) { t.P->Move(5, 1); }, V{"P:G"}},
    {"MoveNowhere", [](TTree& t) { t.P->Move(0, 3); }, V{}},
    {"Exchange", [](TTree& t) { t.P->Exchange(0, 1); }, V{"P:G"}},
    {"ExchangeSame", [](TTree& t) { t.P->Exchange(1, 1); }, V{"P:G"}},
    {"ExchangeOutside", [](TTree& t) { t.P->Exchange(0, 5); }, V{}},
    {"SetIndex", [](TTree& t) { t.X->SetIndex(2); }, V{"P:G"}},
    {"SetIndexOutside", [](TTree& t) { t.X->SetIndex(7); }, V{"P:G"}},
    {"SetIndexCurrent", [](TTree& t) { t.X->SetIndex(0); }, V{}},
    {"SetIndexWithoutParent", [](TTree& t) { t.R->SetIndex(1); }, V{}},
    // The end of a batch on P is reported by P to G, once per EndUpdate.
    {"BatchTwiceNested",
     [](TTree& t) {
       t.P->BeginUpdate();
       t.P->BeginUpdate();
       t.P->EndUpdate();
       t.P->EndUpdate();
     },
     V{"G:P", "G:P"}},
    {"BatchSilencesChildrenOfP",
     [](TTree& t) {
       t.P->BeginUpdate();
       t.X->Add("N");              // into a child of P: to P, silenced
       t.P->Move(0, 1);            // in P: to P, silenced
       t.P->Add("M");              // into P itself: to G, heard
       t.X->GetItem(0)->Add("K");  // further down: to X, heard
       t.P->EndUpdate();
     },
     V{"G:P", "X:N", "G:P"}},
    {"UnpairedEndUpdateSilencesToo",
     [](TTree& t) {
       t.P->EndUpdate();
       t.P->Move(0, 1);
     },
     V{"G:P"}},
    {"BatchOnGSilencesP",
     [](TTree& t) {
       t.G->BeginUpdate();
       t.P->Add("N");
       t.G->EndUpdate();
     },
     V{"R:G"}},
    {"ClearWithChildren", [](TTree& t) { t.P->Clear(); }, V{"G:P"}},
    {"ClearWithoutChildren", [](TTree& t) { t.X->Clear(); }, V{}},
    {"DeleteItem", [](TTree& t) { t.P->DeleteItem(t.X); }, V{"G:P"}},
    {"DestroyLeaf", [](TTree& t) { delete t.X; }, V{"P:G"}},
    {"DestroyNodeWithChildren", [](TTree& t) { delete t.P; }, V{"G:P", "G:R"}},
    // Changes that report nothing.
    {"SetCaption", [](TTree& t) { t.X->SetCaption("Q"); }, V{}},
    {"SetOwner", [](TTree& t) { t.P->SetOwner(nullptr); }, V{}},
    {"SetonChange", [](TTree& t) { t.P->SetonChange(t.Rec.Handler("other")); }, V{}},
    {"Sort", [](TTree& t) { t.R->AlphaSort(true); }, V{}},
};

INSTANTIATE_TEST_SUITE_P(Tree, NotificationTable,
                         testing::Combine(testing::ValuesIn(kRows), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<TRow, bool>>& info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  (std::get<1>(info.param) ? "_Lambda" : "_Method");
                         });

}  // namespace
