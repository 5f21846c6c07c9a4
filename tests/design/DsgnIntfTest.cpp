//===- tests/design/DsgnIntfTest.cpp - Property editors, their lookup, the palette -===//
#include <gtest/gtest.h>

#include <algorithm>

#include "host/DsgnIntf.h"
#include "support/QuietDesigner.h"

namespace {

using namespace host;

// Root of a small family of property types: the editor registered for it also serves descendants
// that have no closer registration.
class TThing : public TPersistent {
  QUORVEL_CLASS(TThing, TPersistent)
};
class TSpecialThing : public TThing {
  QUORVEL_CLASS(TSpecialThing, TThing)
};
// Stands outside the TThing family, so none of the registrations in the fixture applies to it.
class TOtherThing : public TPersistent {
  QUORVEL_CLASS(TOtherThing, TPersistent)
};

// Publishes one property for each type that the lookup has to tell apart. The class pointers are
// plain references that the holder does not own.
class THolder : public TComponent {
  QUORVEL_CLASS(THolder, TComponent)

 public:
  using TComponent::TComponent;
  TThing* FThing = nullptr;
  TSpecialThing* FSpecial = nullptr;
  TOtherThing* FOther = nullptr;
  int32_t FCount = 0;

  static void Published(TPublisher<THolder>& p) {
    p.Property("Thing", &THolder::FThing);
    p.Property("Special", &THolder::FSpecial);
    p.Property("Other", &THolder::FOther);
    p.Property("Count", &THolder::FCount);
  }
};
// Inherits the properties unchanged; it exists to be named as the component class in registrations
// and lookups.
class TSpecialHolder : public THolder {
  QUORVEL_CLASS(TSpecialHolder, THolder)

 public:
  using THolder::THolder;
};

// Editors that say who they are through their value and expose what derived editors use.
#define TEST_EDITOR(Name)                             \
  class Name : public TPropertyEditor {               \
    QUORVEL_CLASS(Name, TPropertyEditor)              \
                                                      \
   public:                                            \
    using TPropertyEditor::TPropertyEditor;           \
    std::string GetValue() override { return #Name; } \
    void Initialize() override { ++Initialized; }     \
    intptr_t Ord() const { return GetOrdValue(); }    \
    PPropInfo Info() const { return GetPropInfo(); }  \
    int Initialized = 0;                              \
  }
// Registered for TThing with no further condition, so it is the fallback for that type.
TEST_EDITOR(TAnyThingEditor);
TEST_EDITOR(TSpecialThingEditor);
// Registered for the same type and component class as TNamedThingEditor but without a property
// name, so it has to lose against that one for "Thing".
TEST_EDITOR(THolderThingEditor);
TEST_EDITOR(TNamedThingEditor);
TEST_EDITOR(TCountEditor);
#undef TEST_EDITOR

// Takes the property from THolder's type information even when the lookup concerns TSpecialHolder.
// The component class is passed to GetEditorClass separately, so one property serves for both.
PPropInfo Prop(const char* Name) {
  return GetPropInfo(ClassInfo(THolder::StaticClass()), Name);
}

class PropertyEditors : public ::testing::Test {
 protected:
  // Runs once for the whole suite, since registrations are global and outlast a single test.
  // Repeating them before each test would pile up duplicates.
  static void SetUpTestSuite() {
    PTypeInfo thing = ClassInfo(TThing::StaticClass());
    // A nil component class and an empty property name mean no restriction.
    RegisterPropertyEditor(thing, nullptr, "", TAnyThingEditor::StaticClass());
    RegisterPropertyEditor(ClassInfo(TSpecialThing::StaticClass()), nullptr, "",
                           TSpecialThingEditor::StaticClass());
    RegisterPropertyEditor(thing, TSpecialHolder::StaticClass(), "",
                           THolderThingEditor::StaticClass());
    // Written in lower case while the property is called "Thing", which makes the lookup prove
    // that names compare without case.
    RegisterPropertyEditor(thing, TSpecialHolder::StaticClass(), "thing",
                           TNamedThingEditor::StaticClass());
    RegisterPropertyEditor(TypeInfoOf<int32_t>(), nullptr, "", TCountEditor::StaticClass());
  }
};

// The rows rank the criteria: an exact type match counts more than a component class, and a
// property name decides between registrations that agree on the type and the component class.
TEST_F(PropertyEditors, TheMostSpecificRegistrationWins) {
  struct TRow {
    const char* Property;
    TClass Component;
    TClass Expected;  // nil: no editor
  } rows[] = {
      {"Thing", THolder::StaticClass(), TAnyThingEditor::StaticClass()},
      // the exact type beats the base class
      {"Special", THolder::StaticClass(), TSpecialThingEditor::StaticClass()},
      // and also beats a registration for the component class
      {"Special", TSpecialHolder::StaticClass(), TSpecialThingEditor::StaticClass()},
      // a property name (compared without case) beats none
      {"Thing", TSpecialHolder::StaticClass(), TNamedThingEditor::StaticClass()},
      {"Count", THolder::StaticClass(), TCountEditor::StaticClass()},
      // a class outside every registered one
      {"Other", THolder::StaticClass(), nullptr},
  };
  for (const TRow& r : rows) {
    EXPECT_EQ(GetEditorClass(Prop(r.Property), r.Component).Class(), r.Expected)
        << r.Property << " of " << r.Component->Name;
  }
  // A nil property gives an empty class reference instead of an error.
  EXPECT_FALSE(GetEditorClass(nullptr, THolder::StaticClass()));
}

// The registration made here stays in force for later tests. It names TSpecialHolder, so the other
// tests, which look up "Other" on a plain THolder, still find no editor in whichever order they
// run.
TEST_F(PropertyEditors, AComponentClassRegistrationAppliesToDerivedClassesOnly) {
  RegisterPropertyEditor(ClassInfo(TOtherThing::StaticClass()), TSpecialHolder::StaticClass(), "",
                         TAnyThingEditor::StaticClass());
  EXPECT_FALSE(GetEditorClass(Prop("Other"), THolder::StaticClass()));
  EXPECT_EQ(GetEditorClass(Prop("Other"), TSpecialHolder::StaticClass()).Class(),
            TAnyThingEditor::StaticClass());
}

// Follows an editor from its creation to the value it shows: the factory picks the class, passes
// on the designer, fills in one property entry and initializes the editor once.
TEST_F(PropertyEditors, TheInspectorMakesAnEditorForOneProperty) {
  TSpecialThing special;
  THolder holder(nullptr);
  holder.FSpecial = &special;
  holder.FCount = -7;
  testing_forms::TQuietDesigner designer;

  auto editor = CreatePropertyEditor(&holder, Prop("Special"), &designer);
  // The factory returns the base type, so a cast both checks which class was chosen and gives
  // access to Ord and Info.
  auto* made = dynamic_cast<TSpecialThingEditor*>(editor.get());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Designer(), &designer);
  EXPECT_EQ(made->Initialized, 1);
  EXPECT_EQ(made->PropCount(), 1);
  EXPECT_EQ(made->GetComponent(0), &holder);
  EXPECT_EQ(made->GetName(), "Special");
  EXPECT_EQ(made->Info(), Prop("Special"));
  // For an object property the ordinal is the object's address. The conversion to TObject* comes
  // first so that both sides compare the same base pointer.
  EXPECT_EQ(made->Ord(), reinterpret_cast<intptr_t>(static_cast<TObject*>(&special)));
  // The editor holds no copy of the value: it reads the component again, so the change shows at
  // once as 0.
  holder.FSpecial = nullptr;
  EXPECT_EQ(made->Ord(), 0);

  auto count = CreatePropertyEditor(&holder, Prop("Count"), nullptr);
  EXPECT_EQ(dynamic_cast<TCountEditor&>(*count).Ord(), -7);
  // Without a registered editor the factory returns nil, which a caller has to expect.
  EXPECT_EQ(CreatePropertyEditor(&holder, Prop("Other"), &designer), nullptr);
}

TEST(PropertyEditor, TheBaseOperations) {
  // Made without a designer and without property entries, so the name has nothing to come from and
  // is empty.
  TPropertyEditor editor(nullptr);
  EXPECT_EQ(editor.GetValue(), "(unknown)");
  EXPECT_EQ(editor.GetEditLimit(), 255);
  EXPECT_EQ(editor.GetName(), "");
  EXPECT_EQ(editor.GetAttributes(), (TPropertyAttributes{TPropertyAttribute::paMultiSelect,
                                                         TPropertyAttribute::paRevertable}));
  THolder a(nullptr), b(nullptr);
  editor.SetPropEntry(0, &a, Prop("Count"));
  EXPECT_TRUE(editor.AllEqual());
  editor.SetPropEntry(1, &b, Prop("Count"));
  editor.SetPropEntry(5, &b, Prop("Count"));  // beyond the end: ignored
  EXPECT_EQ(editor.PropCount(), 2);
  // Both components have a count of 0, yet the base class reports them as unequal: with more than
  // one entry it answers false without regard to the values.
  EXPECT_FALSE(editor.AllEqual());
  // Valid indexes are 0 and 1, and an index past the end gives nil rather than an error.
  EXPECT_EQ(editor.GetComponent(2), nullptr);
}

// A set stores each attribute as the bit at its ordinal, so ordinal 2 gives 1 << 2 = 4. Inserting
// an attribute ahead of paDialog would change both numbers.
TEST(PropertyAttributes, TheDialogAttributeHasOrdinal2AndSetValue4) {
  EXPECT_EQ(static_cast<int>(TPropertyAttribute::paDialog), 2);
  EXPECT_EQ(TPropertyAttributes{TPropertyAttribute::paDialog}.Bits(), 4u);
  EXPECT_EQ(GetEnumName(TypeInfoOf<TPropertyAttribute>(), 2), "paDialog");
}

// Two component classes with no behaviour of their own, used as entries of the palette pages.
class TPaletteA : public TComponent {
  QUORVEL_CLASS(TPaletteA, TComponent)

 public:
  using TComponent::TComponent;
};
class TPaletteB : public TComponent {
  QUORVEL_CLASS(TPaletteB, TComponent)

 public:
  using TComponent::TComponent;
};

TEST(ComponentPalette, PagesKeepTheirClassesInOrderAndOnce) {
  RegisterComponents("Test page 1", {TPaletteA::StaticClass()});
  RegisterComponents("Test page 2", {TPaletteB::StaticClass()});
  // Adds to a page that already exists: TPaletteB goes behind TPaletteA, the repeated TPaletteA is
  // dropped and nil is skipped. TPaletteB may still stand on both pages, as duplicates count per
  // page.
  RegisterComponents("Test page 1", {TPaletteB::StaticClass(), TPaletteA::StaticClass(), nullptr});

  const auto& pages = PalettePages();
  // Looks pages up by name because the palette is global and may hold pages registered elsewhere;
  // fixed indexes would depend on that.
  auto find = [&](const char* Name) {
    return std::find_if(pages.begin(), pages.end(), [&](auto& p) { return p.Name == Name; });
  };
  ASSERT_NE(find("Test page 1"), pages.end());
  ASSERT_NE(find("Test page 2"), pages.end());
  // Pages keep the order of their first registration, so adding to page 1 again does not move it
  // behind page 2.
  EXPECT_LT(find("Test page 1"), find("Test page 2"));
  EXPECT_EQ(find("Test page 1")->Classes,
            (std::vector<TComponentClass>{TPaletteA::StaticClass(), TPaletteB::StaticClass()}));
  // Putting a class on the palette also registers it for lookup by name, with no separate
  // RegisterClass call.
  EXPECT_EQ(GetClass("TPaletteB"), TPaletteB::StaticClass()) << "form files can name it";
}

}  // namespace
