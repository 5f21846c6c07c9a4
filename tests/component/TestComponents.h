//===- component/TestComponents.h - Components with a property of every kind -*- C++ -*-===//
//
// `TThing` publishes a property of every type kind that both implementations of the host
// library store alike (tests/fixtures/component/peer_thing.pas declares the same class), a
// nested object, a collection, a string list, a reference to another component, an event, a
// read-only and a never-stored property, and defines a binary and a list property. It writes
// the components it owns as its children, like a form. `TWideThing` adds the wide character,
// wide string and variant kinds. `TControlLike` takes its parent from the reader, like a
// control.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/Classes.h"
#include "host/TypInfo.h"
#include "host/classes/Collection.h"
#include "host/classes/Strings.h"

namespace component_test {

// Supplies components whose state can be written to a stream, read into a second instance and
// compared. Plain state travels through the Published lists, while Blob and Extra travel through
// the callbacks that DefineProperties hands to the filer. GetChildren decides which component
// writes which child: TThing offers what it owns and leaves out components that have a parent, and
// TControlLike offers those it contains. BuildThing fills an instance with known values.
// RegisterTestComponents has to run before a stream with child components is loaded, since their
// classes are found by name.
enum class TKind : uint8_t { kA, kB, kC };
// The enumerators are listed a second time here, so a change to TKind has to be made in both
// lines.
QUORVEL_ENUM(TKind, kA, kB, kC)

class TFont : public host::TPersistent {
  QUORVEL_CLASS(TFont, host::TPersistent)

 public:
  int32_t Size = 0;
  std::string Face;
  host::TSet<TKind> Style;

  // Copies field by field from another TFont and leaves a source of any other class to the
  // inherited method. TThing::SetFont relies on this, so a field added to TFont but not copied
  // here would be lost on assignment.
  void Assign(host::TPersistent* Source) override {
    auto* font = host::As<TFont>(Source);
    if (font == nullptr) return inherited::Assign(Source);
    Size = font->Size;
    Face = font->Face;
    Style = font->Style;
  }

  static void Published(host::TPublisher<TFont>& p) {
    p.Property("Size", &TFont::Size);
    p.Property("Face", &TFont::Face);
    p.Property("Style", &TFont::Style);
  }
};

class TItem : public host::TCollectionItem {
  QUORVEL_CLASS(TItem, host::TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  std::string Caption;
  int32_t Value = 0;

  static void Published(host::TPublisher<TItem>& p) {
    p.Property("Caption", &TItem::Caption);
    p.Property("Value", &TItem::Value);
  }
};

class TThing : public host::TComponent {
  QUORVEL_CLASS(TThing, host::TComponent)

 public:
  explicit TThing(host::TComponent* AOwner) : TComponent(AOwner) {}

  int8_t Tiny = 0;
  uint16_t Word = 0;
  int32_t Long = 0;
  uint32_t Card = 0;
  char Ch = 0;
  bool Flag = false;
  TKind Kind = TKind::kA;
  host::TSet<TKind> Kinds;
  float Single = 0;
  double Double = 0;
  long double Ext = 0;
  host::TShortString Short;
  std::string Text;
  // A plain reference that TThing never frees; BuildThing points it at a child that Root owns.
  TThing* Buddy = nullptr;
  host::TMethod<void(TThing*)> OnChange;
  int32_t Hidden = 0;
  // Blob and Extra are missing from Published and reach the stream only through DefineProperties.
  std::vector<uint8_t> Blob;
  std::vector<int32_t> Extra;
  // Counts the calls of Loaded, so a test can tell one call from none or several.
  int LoadedCalls = 0;

  TFont* Font() const noexcept { return FFont.get(); }
  // Copies the content of Value into the object already held. The caller keeps Value, and pointers
  // handed out by Font() stay valid. SetItems and SetLines work the same way.
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  host::TCollection* Items() const noexcept { return FItems.get(); }
  void SetItems(host::TCollection* Value) { FItems->Assign(Value); }
  host::TStringList* Lines() const noexcept { return FLines.get(); }
  void SetLines(host::TStringList* Value) { FLines->Assign(Value); }
  // Computed on each call, as 100000 + -5 = 99995 for the values of BuildThing. It is published
  // without a setter, so there is nothing to load it into.
  int32_t Total() const noexcept { return Long + Tiny; }

  static void Published(host::TPublisher<TThing>& p) {
    p.Property("Tiny", &TThing::Tiny);
    p.Property("Word", &TThing::Word);
    p.Property("Long", &TThing::Long);
    p.Property("Card", &TThing::Card);
    p.Property("Ch", &TThing::Ch);
    p.Property("Flag", &TThing::Flag);
    p.Property("Kind", &TThing::Kind);
    p.Property("Kinds", &TThing::Kinds);
    p.Property("Single", &TThing::Single);
    p.Property("Double", &TThing::Double);
    p.Property("Ext", &TThing::Ext);
    p.Property("Short", &TThing::Short);
    p.Property("Text", &TThing::Text);
    p.Property("Font", &TThing::Font, &TThing::SetFont);
    p.Property("Items", &TThing::Items, &TThing::SetItems);
    p.Property("Lines", &TThing::Lines, &TThing::SetLines);
    p.Property("Buddy", &TThing::Buddy);
    p.Property("OnChange", &TThing::OnChange);
    p.Property("Total", &TThing::Total);
    p.Property("Hidden", &TThing::Hidden).Stored(false);
  }

  // The last argument of each call says whether there is data to write. An empty Blob or Extra is
  // left out of the stream, as happens for Child1, while the three bytes BuildThing sets are
  // written.
  void DefineProperties(host::TFiler* Filer) override {
    inherited::DefineProperties(Filer);
    Filer->DefineBinaryProperty("Blob", TStreamProc::Bind<&TThing::ReadBlob>(this),
                                TStreamProc::Bind<&TThing::WriteBlob>(this), !Blob.empty());
    Filer->DefineProperty("Extra", TReaderProc::Bind<&TThing::ReadExtra>(this),
                          TWriterProc::Bind<&TThing::WriteExtra>(this), !Extra.empty());
  }

  // Only the root lists children, so a nested TThing adds none when another component is being
  // written. A component with a parent is skipped because that parent offers it through its own
  // GetChildren; listing it here too would write it twice.
  void GetChildren(host::TGetChildProc Proc, host::TComponent* Root) override {
    if (Root != this) return;
    for (int i = 0; i < ComponentCount(); ++i) {
      if (!Components(i)->HasParent()) Proc(Components(i));
    }
  }

  void Loaded() override {
    inherited::Loaded();
    ++LoadedCalls;
  }

 private:
  using TStreamProc = host::TFiler::TStreamProc;
  using TReaderProc = host::TFiler::TReaderProc;
  using TWriterProc = host::TFiler::TWriterProc;

  // Takes the length from the stream itself, because WriteBlob stores the bare bytes with no
  // count. The old content is replaced, also when its size was different.
  void ReadBlob(host::TStream* Stream) {
    Blob.resize(static_cast<size_t>(Stream->GetSize()));
    Stream->ReadBuffer(Blob.data(), Stream->GetSize());
  }
  void WriteBlob(host::TStream* Stream) {
    Stream->WriteBuffer(Blob.data(), static_cast<int64_t>(Blob.size()));
  }
  // Clears first, so loading replaces the old numbers instead of adding to them. No count is
  // stored; the loop runs until the end marker written by WriteExtra, and the calls must mirror
  // the order used there.
  void ReadExtra(host::TReader* Reader) {
    Extra.clear();
    Reader->ReadListBegin();
    while (!Reader->EndOfList()) Extra.push_back(Reader->ReadInteger());
    Reader->ReadListEnd();
  }
  void WriteExtra(host::TWriter* Writer) {
    Writer->WriteListBegin();
    for (int32_t v : Extra) Writer->WriteInteger(v);
    Writer->WriteListEnd();
  }

  // The three nested objects are created with the component and never replaced, so the getters do
  // not return null and the setters can assign without a check.
  std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
  // The item class given here is what makes Add create TItem objects, which the cast in BuildThing
  // depends on.
  std::unique_ptr<host::TCollection> FItems =
      std::make_unique<host::TCollection>(TItem::StaticClass());
  std::unique_ptr<host::TStringList> FLines = std::make_unique<host::TStringList>();
};

// BuildThing accepts this class as a TThing but fills the inherited part only; WideCh, Wide and
// Var have to be set separately.
class TWideThing : public TThing {
  QUORVEL_CLASS(TWideThing, TThing)

 public:
  explicit TWideThing(host::TComponent* AOwner) : TThing(AOwner) {}

  char16_t WideCh = 0;
  std::u16string Wide;
  host::TVariant Var;

  static void Published(host::TPublisher<TWideThing>& p) {
    p.Property("WideCh", &TWideThing::WideCh);
    p.Property("Wide", &TWideThing::Wide);
    p.Property("Var", &TWideThing::Var);
  }
};

/// A component that lives in a parent, as a control does.
class TControlLike : public host::TComponent {
  QUORVEL_CLASS(TControlLike, host::TComponent)

 public:
  explicit TControlLike(host::TComponent* AOwner) : TComponent(AOwner) {}

  // Holds whatever parent the reader reported, of any class, whereas ContainedBy keeps it only if
  // it is a TControlLike.
  host::TComponent* ParentSeen = nullptr;
  host::TComponent* ContainedBy = nullptr;

  // Both fields are set before the inherited call, so they already hold the new parent while the
  // rest of the state is read. A plain TComponent as parent leaves ContainedBy null, even if it
  // was set before the load.
  void ReadState(host::TReader* Reader) override {
    ParentSeen = Reader->Parent();
    ContainedBy = host::As<TControlLike>(ParentSeen);
    inherited::ReadState(Reader);
  }
  host::TComponent* GetParentComponent() override { return ContainedBy; }
  bool HasParent() override { return ContainedBy != nullptr; }
  /// The components of `Root` that this one contains, as a control writes its controls.
  void GetChildren(host::TGetChildProc Proc, host::TComponent* Root) override {
    // Ownership and containment are separate here: Root owns the components, and ContainedBy picks
    // those that belong to this one. A null Root ends the loop at once and gives no children.
    for (int i = 0; Root != nullptr && i < Root->ComponentCount(); ++i) {
      auto* control = host::As<TControlLike>(Root->Components(i));
      if (control != nullptr && control->ContainedBy == this) Proc(control);
    }
  }
};

/// Sets every property of `Root` (as peer_thing.pas builds it) and gives it a child that
/// `Buddy` names.
inline void BuildThing(TThing& Root) {
  Root.SetName("Thing1");
  Root.SetTag(-7);
  Root.Tiny = -5;
  // 60000 does not fit a signed 16-bit number, nor 4000000000 below a signed 32-bit one, so
  // reading either as signed would give a wrong value.
  Root.Word = 60000;
  Root.Long = 100000;
  Root.Card = 4000000000u;
  Root.Ch = '\t';
  Root.Flag = true;
  Root.Kind = TKind::kC;
  Root.Kinds = {TKind::kA, TKind::kC};
  Root.Single = 2.5f;
  // Unlike 2.5, neither 0.1 nor 1/3 has an exact binary form, so lost precision would show after a
  // round trip.
  Root.Double = 0.1;
  Root.Ext = 1.0L / 3;
  Root.Short = "short";
  Root.Text = "Don't stop";
  Root.Font()->Size = 10;
  Root.Font()->Face = "Sans";
  Root.Font()->Style = {TKind::kB};
  auto* first = static_cast<TItem*>(Root.Items()->Add());
  first->Caption = "first";
  first->Value = 1;
  // The second item keeps its defaults, an empty Caption and the Value 0.
  Root.Items()->Add();
  Root.Lines()->Add("one");
  Root.Lines()->Add("two");
  // Not stored, so a freshly built copy still has 0 here after loading.
  Root.Hidden = 99;
  Root.Blob = {1, 2, 3};
  Root.Extra = {7, -8};
  // Passing Root as owner puts the child among Root's components, where GetChildren finds it.
  auto* child = new TThing(&Root);
  child->SetName("Child1");
  child->Text = "c";
  Root.Buddy = child;
}

// TFont and TItem are not in the list because TThing creates its font and its collection's item
// class itself, without a lookup by name.
inline void RegisterTestComponents() {
  host::RegisterClasses({TThing::StaticClass(), TWideThing::StaticClass(),
                         TControlLike::StaticClass(), host::TComponent::StaticClass()});
}

}  // namespace component_test
