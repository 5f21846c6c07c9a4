//===- tests/typinfo/StringsCollectionTest.cpp - Host string lists and collections -===//
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/Classes.h"
#include "support/ExpectThrowMsg.h"

namespace {

using namespace host;

// Copies the list into a vector so that a whole list can be compared at once.
std::vector<std::string> Lines(const TStrings& List) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < List.GetCount(); ++i) out.push_back(List.Get(i));
  return out;
}

TEST(StringList, TextSplitsAtEveryLineEnd) {
  struct TRow {
    const char* Text;
    std::vector<std::string> Lines;
  };
  // CR LF counts as one line end, and a lone CR or LF as one each. A line end closes a line
  // without opening another, so "a\r\nb\r\n" has two lines, not three, and empty text has none.
  const TRow rows[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then a lone CR: two line ends
      {"\r\n\r\n", {"", ""}},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Text);
    TStringList list;
    TMemoryStream stream;
    // The length leaves out the terminating zero. Writing moves the stream position to the end, so
    // it is set back to 0 before loading.
    stream.WriteBuffer(r.Text, static_cast<int64_t>(std::string(r.Text).size()));
    stream.SetPosition(0);
    list.LoadFromStream(&stream);
    EXPECT_EQ(Lines(list), r.Lines);
  }
  TStringList list;
  list.Add("x");
  list.Add("");
  // `Text` ends each line with CR LF, the last one included: "x" gives the first pair and the
  // empty line the second.
  EXPECT_EQ(list.Text(), "x\r\n\r\n");
}

TEST(StringList, ObjectsIndexesAndBatches) {
  // Records each change of the update state, so the test can see when a batch really starts and
  // ends.
  struct TCounting : TStringList {
    std::vector<bool> States;
    void SetUpdateState(bool Updating) override { States.push_back(Updating); }
  } list;
  TObject marker;
  // Batches nest: only the outermost begin and the last end reach `SetUpdateState`, so two pairs
  // leave just true and false.
  list.BeginUpdate();
  list.BeginUpdate();
  EXPECT_EQ(list.AddObject("a", &marker), 0);
  list.Add("b");
  list.EndUpdate();
  list.EndUpdate();
  EXPECT_EQ(list.States, (std::vector<bool>{true, false}));
  EXPECT_EQ(list.GetObject(0), &marker);
  EXPECT_EQ(list.GetObject(1), nullptr);
  EXPECT_EQ(list.IndexOf("b"), 1);
  // The search respects case, and -1 means not found.
  EXPECT_EQ(list.IndexOf("B"), -1);
  EXPECT_THROW_MSG(list.Get(2), EStringListError, "List index out of bounds (2)");

  TStringList copy;
  copy.Add("old");
  // `Assign` replaces the old content and copies the object pointers, not the objects: both lists
  // then refer to the same `marker`.
  copy.Assign(&list);
  EXPECT_EQ(Lines(copy), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(copy.GetObject(0), &marker);
  copy.Assign(&copy);  // itself: nothing changes
  EXPECT_EQ(Lines(copy), (std::vector<std::string>{"a", "b"}));
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
}

class TNamedItem : public TCollectionItem {
  QUORVEL_CLASS(TNamedItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  std::string Name;
  // Copies the name only from another `TNamedItem`; other sources, null included, go to the base
  // class.
  void Assign(TPersistent* Source) override {
    if (auto* s = As<TNamedItem>(Source)) {
      Name = s->Name;
      return;
    }
    TCollectionItem::Assign(Source);
  }
};

// Counts the collection's change reports, which shows how calls are grouped into batches.
struct TCountingCollection : TCollection {
  using TCollection::TCollection;
  int Updates = 0;
  void Update(TCollectionItem*) override { ++Updates; }
};

TEST(Collection, AddCreatesTheItemClassAndClearDestroys) {
  TCountingCollection c(TNamedItem::StaticClass());
  auto* a = c.Add();
  EXPECT_EQ(a->ClassName(), "TNamedItem");
  EXPECT_EQ(a->GetCollection(), &c);
  EXPECT_EQ(a->GetOwner(), &c);
  // The cast holds because the collection creates items of the class given to its constructor.
  auto* b = static_cast<TNamedItem*>(c.Add());
  b->Name = std::string(1, 'b');
  EXPECT_EQ(c.GetCount(), 2);
  EXPECT_EQ(b->GetIndex(), 1);
  // IDs count from 0, so the second item gets 1.
  EXPECT_EQ(b->ID(), 1);
  // A bad index gives null here, whereas the string list raises.
  EXPECT_EQ(c.GetItem(2), nullptr);
  EXPECT_EQ(c.Updates, 2);

  c.BeginUpdate();
  c.Add();
  // Three items are present at this point; removing the first moves `b` to index 0 and leaves two.
  // The single report comes with `EndUpdate`.
  c.Delete(0);
  EXPECT_EQ(c.Updates, 2);
  c.EndUpdate();
  EXPECT_EQ(c.Updates, 3);
  EXPECT_EQ(c.GetItem(0), b);

  TCountingCollection copy(TNamedItem::StaticClass());
  // The copy starts with an item of its own, so a count of two after `Assign` shows that items are
  // replaced, not appended.
  copy.Add();
  copy.Assign(&c);
  ASSERT_EQ(copy.GetCount(), 2);
  EXPECT_EQ(static_cast<TNamedItem*>(copy.GetItem(0))->Name, "b");
  EXPECT_EQ(copy.Updates, 2);  // the Add, then the whole Assign once
  copy.Assign(&copy);          // itself: nothing changes
  EXPECT_EQ(copy.GetCount(), 2);
  EXPECT_EQ(copy.Updates, 2);

  c.Clear();
  EXPECT_EQ(c.GetCount(), 0);
  EXPECT_EQ(c.Updates, 4);         // once for the whole Clear
  delete new TNamedItem(nullptr);  // an item of no collection
}

}  // namespace
