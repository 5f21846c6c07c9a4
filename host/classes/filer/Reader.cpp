//===- host/classes/filer/Reader.cpp - TReader: components and properties ===//
#include <algorithm>
#include <memory>

#include "Restore.h"
#include "Utf.h"
#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/TypInfo.h"
#include "host/classes/Batch.h"
#include "host/classes/ClassRegistry.h"
#include "host/classes/Collection.h"
#include "host/classes/Component.h"
#include "host/classes/Errors.h"
#include "host/classes/Filer.h"
#include "host/classes/Nesting.h"
#include "host/classes/Streams.h"

namespace host {

namespace {

// Rebuilds a tree of components from a binary image: finds or creates each component, sets its
// published properties and restores the references between them. ReadRootComponent drives a whole
// image; a component's ReadState leads back to ReadData, which reads properties and then children.
// Nested components wait on the FOpen stack, worked off by ReadOpenChildren, instead of being read
// by recursion. References collect in FFixups and components in FLoaded, and FixupReferences
// handles both at the end, when names can be looked up. A component made for a failed read must
// leave both lists before it is destroyed.
[[noreturn]] void RaiseInvalidValue() {
  throw EReadError(SInvalidPropertyValue);
}

/// The published property `Name` of `Instance`: exactly, else without regard to letter case.
PPropInfo FindProperty(TPersistent* Instance, std::string_view Name) {
  // The exact match goes first, so of two names that differ only in case the one spelled as in the
  // image wins.
  if (PPropInfo exact = GetPropInfo(Instance, Name)) return exact;
  for (PPropInfo p : GetPropInfos(ClassInfo(Instance->ClassType()))) {
    if (filer::SameName(p->Name, Name)) return p;
  }
  return nullptr;
}

/// The value of the enumeration `Type` named `Name`: exactly, else without regard to case.
int32_t EnumValue(PTypeInfo Type, const std::string& Name) {
  const int32_t exact = GetEnumValue(Type, Name);
  // An unknown name comes back negative, so zero is a valid result. The search below uses the
  // position in NameList as the value: a match on the third name gives 2.
  if (exact >= 0) return exact;
  const auto& names = GetTypeData(Type)->NameList;
  for (size_t i = 0; i < names.size(); ++i) {
    if (filer::SameName(names[i], Name)) return static_cast<int32_t>(i);
  }
  RaiseInvalidValue();
}

[[noreturn]] void RaiseNestingTooDeep() {
  throw EReadError(Format(SNestingTooDeep, {MaxValueNesting}));
}

}  // namespace

void TReader::BeginReferences() {
  FLoaded.clear();
  FFixups.clear();
  FFirst = nullptr;
}

void TReader::EndReferences() {
  FLoaded.clear();
  FFixups.clear();
  FFirst = nullptr;
}

// Gives the owner for a new component and the scope in which an inherited one is looked up. The
// result is null while neither owner, root nor first component is set.
TComponent* TReader::ChildOwner() const noexcept {
  if (FOwner != nullptr) return FOwner;
  return FRoot != nullptr ? FRoot : FFirst;
}

TComponent* TReader::CreateComponent(const std::string& ClassName) {
  const TComponentClass componentClass = GetClass(ClassName);
  if (!componentClass.CanCreate()) throw EClassNotFound(Format(SClassNotFound, {ClassName}));
  return componentClass.Create(ChildOwner());
}

// Must run before a component made by a failed read is destroyed, or the lists would keep dangling
// pointers. Fixups are matched by the component being read, so those of its nested objects, such
// as collection items, go too.
void TReader::Forget(TComponent* Component) {
  std::erase(FLoaded, Component);
  std::erase_if(FFixups, [&](const TFixup& f) { return f.Component == Component; });
}

// A non-null Component is filled as it stands; otherwise the inherited flag decides between
// finding one by name and creating one by class. The result may still be incomplete on return,
// with its children unread.
TComponent* TReader::ReadComponent(TComponent* Component) {
  if (FOpen.size() >= static_cast<size_t>(MaxFilerNesting)) {
    throw EReadError(Format(SNestingTooDeep, {MaxFilerNesting}));
  }
  TFilerFlags flags = 0;
  int32_t position = 0;
  ReadPrefix(flags, position);
  const std::string className = ReadStr();
  const std::string name = ReadStr();
  TComponent* result = Component;
  // Holds only a component made here, so an exception destroys that one and leaves a passed or
  // found component alone.
  std::unique_ptr<TComponent> created;
  if (result == nullptr && (flags & ffInherited) != 0) {
    TComponent* owner = ChildOwner();
    result = owner != nullptr ? owner->FindComponent(name) : nullptr;
    if (result == nullptr) throw EReadError(Format(SAncestorNotFound, {name}));
  } else if (result == nullptr) {
    created.reset(CreateComponent(className));
    result = created.get();
  }
  if (FFirst == nullptr) FFirst = result;
  const size_t depth = FOpen.size();
  try {
    result->SetComponentState(csLoading | csReading);
    if ((flags & ffInherited) == 0) result->SetName(name);
    // While ReadState runs, FReading is the component under which ReadObjectProp files its fixups;
    // Forget finds them by it.
    const filer::TRestore reading(FReading, result);
    result->ReadState(this);
  } catch (...) {
    if (created) {
      Forget(result);
      if (FFirst == result) FFirst = nullptr;
    }
    throw;
  }
  // Inside the children loop, ReadData left the component open: the loop reads its children
  // and completes it.
  if (FOpen.size() > depth && FOpen.back().Instance == result) {
    // Ownership moves to the stack entry, so a failure among the children still destroys this
    // component.
    FOpen.back().Created = std::move(created);
    return result;
  }
  Complete(result);
  created.release();
  return result;
}

// Ends only the csReading state; csLoading stays set here, since references are restored later, by
// FixupReferences.
void TReader::Complete(TComponent* Component) {
  Component->ClearComponentState(csReading);
  // A component made here is new to the list; only an existing one may have been read before.
  if (std::find(FLoaded.begin(), FLoaded.end(), Component) == FLoaded.end()) {
    FLoaded.push_back(Component);
  }
}

TComponent* TReader::ReadRootComponent(TComponent* Root) {
  ReadSignature();
  BeginReferences();
  // Declared before `created`, so on an exception the new root is destroyed first and the lists
  // are emptied after it.
  struct TEnd {
    TReader* Reader;
    ~TEnd() { Reader->EndReferences(); }
  } end{this};
  // The root's header is read here, since an existing root keeps its class.
  TFilerFlags flags = 0;
  int32_t position = 0;
  ReadPrefix(flags, position);
  const std::string className = ReadStr();
  const std::string name = ReadStr();
  std::unique_ptr<TComponent> created;
  TComponent* result = Root;
  if (result == nullptr) {
    created.reset(CreateComponent(className));
    result = created.get();
  }
  result->SetComponentState(csLoading | csReading);
  result->SetName(name);
  FRoot = FLookupRoot = FOwner = FFirst = result;
  // The root enters the list first and so gets its Loaded call first. Components read by the
  // children loop enter when complete, which puts children before their parents.
  FLoaded.push_back(result);
  {
    const filer::TRestore reading(FReading, result);
    result->ReadState(this);
  }
  result->ClearComponentState(csReading);
  FixupReferences();
  // Released only now, so that a failing fixup or Loaded call still destroys a newly made root.
  created.release();
  return result;
}

// Expects the cursor just behind the component's name: a property list follows, then a list of
// children, each with its own end mark.
void TReader::ReadData(TComponent* Instance) {
  while (!EndOfList()) ReadProperty(Instance);
  ReadListEnd();
  TComponent* childOwner = Instance->GetChildOwner();
  FOpen.push_back(
      {Instance, Instance->GetChildParent(), childOwner != nullptr ? childOwner : FRoot, nullptr});
  // Children are read by one loop over the open components, whatever their depth, so that
  // nesting costs no native stack: a ReadData met inside the loop leaves its component open.
  if (FOpen.size() > 1 && FInChildLoop) return;
  ReadOpenChildren();
}

// Reads everything below the top entry of FOpen. For a root with child A holding child B the stack
// grows to root, A, B; the first end mark completes B, the second A, and the third finds only the
// base entry and ends the loop. The base component is completed by whoever started reading it.
void TReader::ReadOpenChildren() {
  const size_t base = FOpen.size() - 1;
  TComponent* const outerParent = FParent;
  TComponent* const outerOwner = FOwner;
  FInChildLoop = true;
  try {
    for (;;) {
      if (!EndOfList()) {
        // Taken afresh for each child, since the top entry changes as components open and close.
        FParent = FOpen.back().Parent;
        FOwner = FOpen.back().Owner;
        ReadComponent(nullptr);
        continue;
      }
      ReadListEnd();
      if (FOpen.size() - 1 == base) break;
      TComponent* done = FOpen.back().Instance;
      // The component is whole now, so the entry must give it up; otherwise pop_back would destroy
      // it.
      FOpen.back().Created.release();
      FOpen.pop_back();
      Complete(done);
    }
  } catch (...) {
    // The components made for the failed read go again, the deepest first.
    while (FOpen.size() - 1 > base) {
      if (FOpen.back().Created) {
        // Runs while the object still exists; pop_back below then destroys it through Created.
        Forget(FOpen.back().Instance);
        if (FFirst == FOpen.back().Instance) FFirst = nullptr;
      }
      FOpen.pop_back();
    }
    FOpen.pop_back();
    FInChildLoop = base > 0;
    FParent = outerParent;
    FOwner = outerOwner;
    throw;
  }
  FOpen.pop_back();
  FInChildLoop = base > 0;
  FParent = outerParent;
  FOwner = outerOwner;
}

void TReader::ReadProperty(TPersistent* Instance) {
  const std::string path = ReadStr();
  // "Font.Style": every part but the last names an object held by the one before.
  TPersistent* target = Instance;
  size_t from = 0;
  // For "Font.Style" the dot is at 4: the loop steps into "Font" and leaves `from` at 5, so the
  // final name is "Style".
  for (size_t dot; (dot = path.find('.', from)) != std::string::npos; from = dot + 1) {
    const std::string part = path.substr(from, dot - from);
    PPropInfo prop = FindProperty(target, part);
    if (prop == nullptr || prop->PropType->Kind != tkClass) {
      throw EReadError(Format(SUnknownProperty, {part}));
    }
    target = As<TPersistent>(GetObjectProp(target, prop));
    if (target == nullptr) throw EReadError(SInvalidPropertyPath);
  }
  const std::string name = path.substr(from);
  if (PPropInfo prop = FindProperty(target, name)) {
    // Property and conversion errors leave as read errors with their message kept; other
    // exceptions pass unchanged.
    try {
      ReadPropValue(target, prop);
    } catch (const EPropertyError& e) {
      throw EReadError(e.Message());
    } catch (const EPropertyConvertError& e) {
      throw EReadError(e.Message());
    }
    return;
  }
  // DefineProperty and DefineBinaryProperty compare their name with FPropName; the one that
  // matches reads the value and empties it. A name still present after the call was claimed by
  // none.
  FPropName = name;
  target->DefineProperties(this);
  if (!FPropName.empty()) throw EReadError(Format(SUnknownProperty, {name}));
}

void TReader::ReadPropValue(TPersistent* Instance, PPropInfo Prop) {
  const PTypeInfo type = Prop->PropType;
  switch (type->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
      return SetOrdProp(Instance, Prop, ReadOrdinal(type));
    case tkFloat:
      return SetFloatProp(Instance, Prop, ReadFloat());
    case tkString:
    case tkLString:
      return SetStrProp(Instance, Prop, ReadString());
    case tkWString:
      return SetWideStrProp(Instance, Prop, ReadWideString());
    case tkVariant:
      return SetVariantProp(Instance, Prop, ReadVariant());
    case tkMethod:
      return ReadMethodProp(Instance, Prop);
    case tkClass:
      return ReadObjectProp(Instance, Prop);
    default:
      RaiseInvalidValue();
  }
}

int32_t TReader::ReadOrdinal(PTypeInfo Type) {
  switch (Type->Kind) {
    case tkInteger: {
      // An unsigned 32-bit value may be stored as a 64-bit integer: keep its bits.
      const int64_t value = ReadInt64();
      // Accepts -2147483648 to 4294967295, the signed and unsigned ranges together; 4294967295
      // becomes -1, with the same 32 bits.
      if (value < INT32_MIN || value > UINT32_MAX) RaiseInvalidValue();
      return static_cast<int32_t>(value);
    }
    case tkChar:
      return static_cast<uint8_t>(ReadChar());
    case tkWChar: {
      const std::u16string value = ReadWideString();
      // A character that needs two UTF-16 units is refused, as is an empty string.
      if (value.size() != 1) RaiseInvalidValue();
      return value[0];
    }
    case tkEnumeration:
      return EnumValue(Type, ReadIdent());
    case tkSet: {
      const PTypeInfo element = GetTypeData(Type)->CompType;
      uint32_t bits = 0;
      // Each name sets the bit of its ordinal: names with the values 0 and 2 give 1 | 4 = 5. An
      // empty set gives 0.
      for (const std::string& name : ReadSet()) bits |= uint32_t{1} << EnumValue(element, name);
      return static_cast<int32_t>(bits);
    }
    default:
      RaiseInvalidValue();
  }
}

void TReader::ReadMethodProp(TPersistent* Instance, PPropInfo Prop) {
  if (NextValue() == vaNil) {
    // NextValue only peeked at the tag, so it must still be consumed here.
    ReadValue();
    return SetMethodProp(Instance, Prop, TMethodRef{});
  }
  // Bound to the method of that name that the root publishes, as the host binds it.
  SetMethodPropByName(Instance, Prop, FRoot != nullptr ? FRoot : FFirst, ReadIdent());
}

void TReader::ReadObjectProp(TPersistent* Instance, PPropInfo Prop) {
  switch (NextValue()) {
    case vaNil:
      ReadValue();
      return SetObjectProp(Instance, Prop, nullptr);
    case vaCollection: {
      ReadValue();
      // Items go into the collection the property already holds; none is created, so an unset one
      // is an error.
      auto* collection = As<TCollection>(GetObjectProp(Instance, Prop));
      if (collection == nullptr) RaiseInvalidValue();
      return ReadCollection(collection);
    }
    default: {
      // Any other value names a component, set once the whole image is read.
      const TClass propClass = GetTypeData(Prop->PropType)->ClassType;
      // Checked before queuing, so the fixups hold only writable component properties.
      if (!propClass->InheritsFrom(TComponent::StaticClass()) || !Prop->HasWriter()) {
        RaiseInvalidValue();
      }
      FFixups.push_back({FReading, Instance, Prop, ReadIdent()});
    }
  }
}

// The typed readers called here consume their own tag; the cases without one must do it
// themselves. Double, single, currency and date keep their stored kind through separate
// constructors.
TVariant TReader::ReadVariant() {
  switch (NextValue()) {
    case vaNil:
      ReadValue();
      return {};
    case vaNull:
      ReadValue();
      return TVariant::Null();
    case vaFalse:
    case vaTrue:
      return ReadBoolean();
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
    case vaQWord:
      return ReadInt64();
    case vaExtended:
      return ReadFloat();
    case vaDouble:
      return TVariant::Double(static_cast<double>(ReadFloat()));
    case vaSingle:
      return TVariant::Single(ReadSingle());
    case vaCurrency:
      return TVariant::Currency(ReadCurrency());
    case vaDate:
      return TVariant::Date(ReadDate());
    case vaWString:
      return ReadWideString();
    case vaString:
    case vaLString:
    case vaUTF8String:
      return ReadString();
    default:
      // Variant arrays (vaList) have no place in this variant.
      RaiseInvalidValue();
  }
}

void TReader::ReadCollection(TCollection* Collection) {
  // Collections nest through the properties of their items, and this path does recurse, so it has
  // a limit apart from that of the component stack.
  const TNestingGuard nesting(FNesting, MaxValueNesting, RaiseNestingTooDeep);
  InBatch(*Collection, [&] {
    // Stored items replace the existing ones, but an empty stored list leaves the collection as it
    // is.
    if (!EndOfList()) Collection->Clear();
    while (!EndOfList()) {
      const TValueType next = NextValue();
      if (next == vaInt8 || next == vaInt16 || next == vaInt32) ReadInteger();  // the order
      TPersistent* item = Collection->Add();
      ReadListBegin();
      while (!EndOfList()) ReadProperty(item);
      ReadListEnd();
    }
    ReadListEnd();
  });
}

// A plain name is the root itself or a component found from it. In "Data.Query" the head "Data" is
// the root's name or a component of the root's owner, and "Query" is looked up from there. Null
// means not found.
TComponent* TReader::ResolveReference(const std::string& Name) const {
  TComponent* root = FLookupRoot != nullptr ? FLookupRoot : (FRoot != nullptr ? FRoot : FFirst);
  if (root == nullptr) return nullptr;
  const size_t dot = Name.find('.');
  if (dot == std::string::npos) {
    return Name == root->Name() ? root : root->FindComponent(Name);
  }
  const std::string head = Name.substr(0, dot);
  TComponent* base = nullptr;
  if (head == root->Name()) {
    base = root;
  } else if (root->Owner() != nullptr) {
    base = root->Owner()->FindComponent(head);
  }
  return base != nullptr ? base->FindComponent(Name.substr(dot + 1)) : nullptr;
}

void TReader::FixupReferences() {
  // Moved to a local list, so code run by a property setter cannot change the list being walked.
  const std::vector<TFixup> fixups = std::move(FFixups);
  FFixups.clear();
  for (const TFixup& fixup : fixups) {
    TComponent* target = ResolveReference(fixup.Name);
    // An unresolved name is no error: the property keeps the value it had.
    if (target == nullptr) continue;
    try {
      SetObjectProp(fixup.Instance, fixup.Prop, target);
    } catch (const EPropertyConvertError&) {
      RaiseInvalidValue();
    }
  }
  // The Loaded calls wait until the references are set, so components can use them there.
  const std::vector<TComponent*> loaded = std::move(FLoaded);
  FLoaded.clear();
  for (TComponent* component : loaded) component->Loaded();
}

}  // namespace host
