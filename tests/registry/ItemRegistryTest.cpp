//===- tests/registry/ItemRegistryTest.cpp - Entering and removing node classes -===//
#include <gtest/gtest.h>

#include <vector>

#include "RegistryClasses.h"
#include "Treecoll.h"
#include "registry/ItemRegistryState.h"

namespace {

using host::TClass;
using registry_test::TP;
using registry_test::TQ;
using registry_test::TR;
using Treecoll::TTreeCollectionClass;

// Checks that the registry of node classes keeps the order of first registration, ignores
// duplicates, nil and absent classes, and puts a class at the end when it comes back after
// removal. The fixture takes these three classes out before and after each test, and the tests
// compare the whole contents with a literal list, so another class left registered would make them
// fail.
const TClass P = TP::StaticClass();
const TClass Q = TQ::StaticClass();
const TClass R = TR::StaticClass();

// The library's own start-up has opened the registry; each test starts from it empty.
class ItemRegistry : public testing::Test {
 protected:
  void SetUp() override { Treecoll::UnRegisterTreeCollectionClasses({P, Q, R}); }
  void TearDown() override { SetUp(); }
  // A closed registry also comes back as an empty list here, so a test that must tell closed from
  // empty has to ask has_value() itself.
  static std::vector<TClass> Contents() {
    return Treecoll::detail::ItemRegistryContents().value_or(std::vector<TClass>{});
  }
};

TEST_F(ItemRegistry, KeepsTheOrderOfFirstRegistration) {
  ASSERT_TRUE(Treecoll::detail::ItemRegistryContents().has_value()) << "start-up opened it";
  Treecoll::RegisterTreeCollectionClass(P);
  Treecoll::RegisterTreeCollectionClass(Q);
  Treecoll::RegisterTreeCollectionClass(P);
  // R is new and goes to the end, while Q and the repeated P are already present and keep their
  // places.
  Treecoll::RegisterTreeCollectionClasses({R, Q});
  EXPECT_EQ(Contents(), (std::vector{P, Q, R}));

  Treecoll::UnRegisterTreeCollectionClass(P);
  Treecoll::RegisterTreeCollectionClass(P);
  EXPECT_EQ(Contents(), (std::vector{Q, R, P})) << "registering again puts it at the end";
}

TEST_F(ItemRegistry, NilAbsentAndEmptyChangeNothing) {
  const std::vector<TTreeCollectionClass> none;
  const std::vector<TTreeCollectionClass> qp{Q, P};
  Treecoll::RegisterTreeCollectionClasses(qp);  // the span form
  Treecoll::RegisterTreeCollectionClass(nullptr);
  Treecoll::RegisterTreeCollectionClasses({});
  Treecoll::RegisterTreeCollectionClasses(none);
  Treecoll::UnRegisterTreeCollectionClass(nullptr);
  Treecoll::UnRegisterTreeCollectionClass(R);
  Treecoll::UnRegisterTreeCollectionClasses({});
  Treecoll::UnRegisterTreeCollectionClasses(none);
  EXPECT_EQ(Contents(), (std::vector{Q, P}));

  Treecoll::UnRegisterTreeCollectionClasses(qp);
  EXPECT_EQ(Contents(), std::vector<TClass>{});
}

}  // namespace
