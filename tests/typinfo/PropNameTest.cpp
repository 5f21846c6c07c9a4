//===- tests/typinfo/PropNameTest.cpp - The owner's property that holds a node -===//
#include <gtest/gtest.h>

#include "Treecoll.h"
#include "host/Classes.h"
#include "host/TypInfo.h"

namespace {

using Treecoll::TTreeCollection;

// Owns two trees; "Second" and "Alias" both hold the second one.
class THolder : public host::TComponent {
  QUORVEL_CLASS(THolder, host::TComponent)

 public:
  explicit THolder(host::TComponent* AOwner) : TComponent(AOwner) {
    FFirst.SetOwner(this);
    FSecond.SetOwner(this);
  }
  TTreeCollection* GetFirst() { return &FFirst; }
  TTreeCollection* GetSecond() { return &FSecond; }
  int32_t FCalls = 0;
  int32_t GetCalls() const { return FCalls; }
  TTreeCollection* CountedSecond() {
    ++FCalls;
    return &FSecond;
  }

  static void Published(host::TPublisher<THolder>& p) {
    p.Property("First", &THolder::GetFirst);
    p.Property("Second", &THolder::CountedSecond);
    p.Property("Calls", &THolder::GetCalls);
    p.Property("Alias", &THolder::GetSecond);
  }

 private:
  TTreeCollection FFirst{nullptr};
  TTreeCollection FSecond{nullptr};
};

TEST(GetPropName, NamesTheOwnersPropertyAndCachesIt) {
  THolder holder(nullptr);
  EXPECT_EQ(holder.GetFirst()->GetPropName(), "First");
  EXPECT_EQ(holder.GetSecond()->GetPropName(), "Alias");  // the last one listed wins
  const int32_t calls = holder.FCalls;
  EXPECT_EQ(holder.GetSecond()->GetPropName(), "Alias");
  EXPECT_EQ(holder.FCalls, calls);  // found once, never scanned again
}

TEST(GetPropName, EmptyWithoutOwnerOrMatchingProperty) {
  TTreeCollection root(nullptr);
  EXPECT_EQ(root.GetPropName(), "");
  TTreeCollection* child = root._Add();
  EXPECT_EQ(child->GetPropName(), "");  // the parent publishes nothing
  host::TComponent plain(nullptr);
  TTreeCollection owned(nullptr);
  owned.SetOwner(&plain);
  EXPECT_EQ(owned.GetPropName(), "");
}

}  // namespace
