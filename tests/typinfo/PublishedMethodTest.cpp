//===- typinfo/PublishedMethodTest.cpp - Published methods and events by name ===//
#include <gtest/gtest.h>

#include <string>

#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/TypInfo.h"
#include "support/ExpectThrowMsg.h"

using namespace host;

namespace {

using TNotify = TMethod<void(TObject*)>;
using TCount = TMethod<int(int)>;

// Publishes one method and two events of different signatures, so that binding by name can both
// succeed and be refused. `Clicks` shows which object a handler ran on.
class TBaseForm : public TObject {
  QUORVEL_CLASS(TBaseForm, TObject)

 public:
  void Click(TObject*) { ++Clicks; }
  int Clicks = 0;
  TNotify OnClick;
  TCount OnCount;

  static void Published(TPublisher<TBaseForm>& p) {
    p.Method<&TBaseForm::Click>("Click");
    p.Property("OnClick", &TBaseForm::OnClick);
    p.Property("OnCount", &TBaseForm::OnCount);
  }
};

// Publishes `Twice` alone, so `Click` is found through the base class. `Unpublished` has the
// signature of `Click` but is not listed, so lookups must miss it.
class TDerivedForm : public TBaseForm {
  QUORVEL_CLASS(TDerivedForm, TBaseForm)

 public:
  int Twice(int N) { return 2 * N; }
  void Unpublished(TObject*) {}

  static void Published(TPublisher<TDerivedForm>& p) { p.Method<&TDerivedForm::Twice>("Twice"); }
};

TEST(PublishedMethods, AreFoundByNameAndBackInheritedOnesIncluded) {
  const TClass derived = TDerivedForm::StaticClass();
  TDerivedForm form;
  // The binding and the published entry both name `&TBaseForm::Click`, so they must hold the same
  // code pointer; that equality is what lets `MethodName` turn a bound event back into a name.
  const TNotify click = TNotify::Bind<&TBaseForm::Click>(static_cast<TBaseForm*>(&form));
  ASSERT_NE(MethodAddress(derived, "Click"), nullptr);
  EXPECT_EQ(MethodAddress(derived, "click"), MethodAddress(derived, "Click")) << "any case";
  EXPECT_EQ(MethodAddress(derived, "Click"), reinterpret_cast<TMethodCode>(click.Code()));
  EXPECT_EQ(MethodName(derived, reinterpret_cast<TMethodCode>(click.Code())), "Click");
  EXPECT_EQ(MethodName(derived, MethodAddress(derived, "Twice")), "Twice");
  EXPECT_EQ(MethodAddress(TBaseForm::StaticClass(), "Twice"), nullptr) << "not the base's";
  EXPECT_EQ(MethodAddress(derived, "Unpublished"), nullptr);
  const TNotify unpublished = TNotify::Bind<&TDerivedForm::Unpublished>(&form);
  // A miss is no error here: an unlisted or null code pointer gives an empty name, as an unknown
  // name gives a null address.
  EXPECT_EQ(MethodName(derived, reinterpret_cast<TMethodCode>(unpublished.Code())), "");
  EXPECT_EQ(MethodName(derived, nullptr), "");
}

TEST(PublishedMethods, BindEventsByNameToTheirRootOfTheRightSignature) {
  TDerivedForm root;
  TBaseForm button;
  // The name is looked up on `root`, which also becomes the receiver; `button` only stores the
  // event. Case is ignored here too.
  SetMethodPropByName(&button, GetPropInfo(&button, "OnClick"), &root, "CLICK");
  ASSERT_TRUE(Assigned(button.OnClick));
  button.OnClick(&button);
  EXPECT_EQ(root.Clicks, 1) << "the root's method runs on the root";
  SetMethodPropByName(&button, GetPropInfo(&button, "OnCount"), &root, "Twice");
  EXPECT_EQ(button.OnCount(21), 42);
  // Read back without its signature, the event still carries the code pointer, which is looked up
  // in the class of `root`.
  const TMethodRef held = GetMethodProp(&button, GetPropInfo(&button, "OnCount"));
  EXPECT_EQ(MethodName(root.ClassType(), held.Code), "Twice");

  EXPECT_THROW_MSG(SetMethodPropByName(&button, GetPropInfo(&button, "OnClick"), &root, "Gone"),
                   EPropertyError, Format(SMethodNotFound, {"Gone"}));
  // `Twice` exists but is `int(int)`, while `OnClick` needs `void(TObject*)`. The signature is
  // checked when binding, before any call could pass wrong arguments.
  EXPECT_THROW(SetMethodPropByName(&button, GetPropInfo(&button, "OnClick"), &root, "Twice"),
               EPropertyConvertError)
      << "a method of another signature";
  // An empty reference unbinds the event.
  SetMethodProp(&button, GetPropInfo(&button, "OnClick"), TMethodRef{});
  EXPECT_FALSE(Assigned(button.OnClick));
}

}  // namespace
