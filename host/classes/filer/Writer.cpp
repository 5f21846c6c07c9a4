//===- host/classes/filer/Writer.cpp - TWriter: components and properties ===//
#include <algorithm>
#include <cmath>

#include "Restore.h"
#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/TypInfo.h"
#include "host/classes/Collection.h"
#include "host/classes/Component.h"
#include "host/classes/Errors.h"
#include "host/classes/Filer.h"
#include "host/classes/Nesting.h"
#include "host/classes/Streams.h"

namespace host {

namespace {

/// How another component is named from the lookup root: its name when the root owns it,
/// "Owner.Name" otherwise; empty when it cannot be named.
std::string ComponentValue(TComponent* Component, TComponent* LookupRoot) {
  if (Component->Owner() == LookupRoot || Component == LookupRoot) return Component->Name();
  if (Component->Owner() != nullptr && !Component->Owner()->Name().empty() &&
      !Component->Name().empty()) {
    return Component->Owner()->Name() + "." + Component->Name();
  }
  return Component->Name();
}

[[noreturn]] void RaiseNestingTooDeep() {
  throw EWriteError(Format(SNestingTooDeep, {MaxValueNesting}));
}

}  // namespace

void TWriter::WriteRootComponent(TComponent* Root) {
  WriteDescendent(Root, nullptr);
}

void TWriter::WriteDescendent(TComponent* Root, TComponent* AAncestor) {
  FRoot = FLookupRoot = Root;
  FAncestor = FRootAncestor = AAncestor;
  WriteSignature();
  WriteComponent(Root);
}

void TWriter::WriteComponent(TComponent* Component) {
  if (FOpen.size() >= static_cast<size_t>(MaxFilerNesting)) {
    throw EWriteError(Format(SNestingTooDeep, {MaxFilerNesting}));
  }
  Component->SetComponentState(csWriting);
  try {
    Component->WriteState(this);
  } catch (...) {
    Component->ClearComponentState(csWriting);
    throw;
  }
  Component->ClearComponentState(csWriting);
}

void TWriter::WriteData(TComponent* Instance) {
  TFilerFlags flags = FChildFlags;
  FChildFlags = 0;
  if (FAncestor != nullptr) {
    flags |= ffInherited;
  } else if ((Instance->ComponentState() & csInline) != 0) {
    flags |= ffInline;
  }
  WritePrefix(flags, FChildPosition);
  WriteStr(Instance->ClassName());
  WriteStr(Instance->Name());
  WriteProperties(Instance);
  WriteListEnd();
  TOpenComponent& open = FOpen.emplace_back();
  if (auto* ancestor = As<TComponent>(FAncestor)) {
    open.HasAncestors = true;
    FCollecting = &open.Ancestors;
    ancestor->GetChildren(TGetChildProc::Bind<&TWriter::AddChild>(this), FRootAncestor);
  }
  FCollecting = &FOpen.back().Children;
  Instance->GetChildren(TGetChildProc::Bind<&TWriter::AddChild>(this), FRoot);
  FCollecting = nullptr;
  // As the reader reads them: one loop over the open components writes the children at any
  // depth; a WriteData met inside the loop leaves its component open.
  if (FOpen.size() > 1 && FInChildLoop) return;
  const size_t base = FOpen.size() - 1;
  const filer::TRestore ancestor(FAncestor);
  FInChildLoop = true;
  try {
    for (;;) {
      TOpenComponent& top = FOpen.back();
      if (top.Next < top.Children.size()) {
        const auto position = static_cast<int32_t>(top.Next);
        TComponent* child = top.Children[top.Next++];
        PrepareChild(top, child, position);
        WriteComponent(child);
        continue;
      }
      WriteListEnd();
      FOpen.pop_back();
      if (FOpen.size() == base) break;
    }
  } catch (...) {
    FOpen.resize(base);
    FInChildLoop = base > 0;
    throw;
  }
  FInChildLoop = base > 0;
}

void TWriter::PrepareChild(const TOpenComponent& Parent, TComponent* Child, int32_t Position) {
  FAncestor = nullptr;
  FChildFlags = 0;
  FChildPosition = Position;
  if (!Parent.HasAncestors) return;
  // A child is written against the ancestor's child of its name; one that is new, or that
  // stands elsewhere than in the ancestor, carries its position.
  const auto& ancestors = Parent.Ancestors;
  const auto same = std::find_if(ancestors.begin(), ancestors.end(),
                                 [&](TComponent* a) { return SameText(a->Name(), Child->Name()); });
  if (same != ancestors.end()) FAncestor = *same;
  if (same == ancestors.end() || same - ancestors.begin() != Position) FChildFlags = ffChildPos;
}

void TWriter::AddChild(TComponent* Child) {
  FCollecting->push_back(Child);
}

void TWriter::WriteProperties(TPersistent* Instance) {
  for (PPropInfo prop : GetPropInfos(ClassInfo(Instance->ClassType()))) {
    if (IsStoredProp(Instance, prop)) WriteProperty(Instance, prop);
  }
  Instance->DefineProperties(this);
}

void TWriter::WriteProperty(TPersistent* Instance, PPropInfo Prop) {
  // A property that cannot be set again is not written, nested objects included.
  if (!Prop->HasWriter()) return;
  const PTypeInfo type = Prop->PropType;
  if (type->Kind == tkClass) return WriteObjectProp(Instance, Prop);
  // Against an ancestor of the same class only what differs from it is written.
  TPersistent* const ancestor =
      FAncestor != nullptr && FAncestor->InheritsFrom(Prop->Owner) ? FAncestor : nullptr;
  const std::string name = FPropPath + Prop->Name;
  // Without ancestor, a value equal to its type's empty one is not written; an ordinal is.
  auto changed = [&](auto Get, auto Write) {
    const auto value = Get(Instance);
    const auto base = ancestor != nullptr ? Get(ancestor) : decltype(value){};
    if (value == base) return;
    WriteStr(name);
    Write(value);
  };
  switch (type->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet: {
      const int32_t value = GetOrdProp(Instance, Prop);
      if (ancestor != nullptr && value == GetOrdProp(ancestor, Prop)) return;
      WriteStr(name);
      return WriteOrdinal(type, value);
    }
    case tkFloat: {
      const long double value = GetFloatProp(Instance, Prop);
      const long double base = ancestor != nullptr ? GetFloatProp(ancestor, Prop) : 0;
      if (value == base || (std::isnan(value) && std::isnan(base))) return;
      WriteStr(name);
      return WriteFloat(value);
    }
    case tkString:
    case tkLString:
      return changed([&](TPersistent* From) { return GetStrProp(From, Prop); },
                     [&](const std::string& Value) { WriteString(Value); });
    case tkWString:
      return changed([&](TPersistent* From) { return GetWideStrProp(From, Prop); },
                     [&](const std::u16string& Value) { WriteWideString(Value); });
    case tkVariant:
      return changed([&](TPersistent* From) { return GetVariantProp(From, Prop); },
                     [&](const TVariant& Value) { WriteVariant(Value); });
    case tkMethod:
      return WriteMethodProp(Instance, ancestor, Prop);
    default:
      return;
  }
}

void TWriter::WriteMethodProp(TPersistent* Instance, TPersistent* Ancestor, PPropInfo Prop) {
  // Stored by the name of the root's published method that holds its code; an event bound
  // to code the root does not publish is not stored, as the host does.
  const TMethodRef value = GetMethodProp(Instance, Prop);
  const TMethodCode base = Ancestor != nullptr ? GetMethodProp(Ancestor, Prop).Code : nullptr;
  if (value.Code == base) return;
  const std::string name = FPropPath + Prop->Name;
  if (value.Code == nullptr) {
    WriteStr(name);
    return WriteValue(vaNil);
  }
  const std::string method =
      FLookupRoot != nullptr ? MethodName(FLookupRoot->ClassType(), value.Code) : "";
  if (method.empty()) return;
  WriteStr(name);
  WriteIdent(method);
}

void TWriter::WriteOrdinal(PTypeInfo Type, int32_t Value) {
  switch (Type->Kind) {
    case tkChar:
      return WriteChar(static_cast<char>(Value));
    case tkWChar:
      return WriteWideString(std::u16string(1, static_cast<char16_t>(Value)));
    case tkEnumeration:
      return WriteIdent(GetEnumName(Type, Value));
    case tkSet: {
      const auto bits = static_cast<uint32_t>(Value);
      const PTypeInfo element = GetTypeData(Type)->CompType;
      std::vector<std::string> names;
      for (int32_t i = 0; i < 32; ++i) {
        if ((bits & (uint32_t{1} << i)) != 0) names.push_back(GetEnumName(element, i));
      }
      return WriteSet(names);
    }
    default:
      // As the host writes it: the 32-bit ordinal, so an unsigned value above 2^31 - 1 is
      // stored by its bits as a negative integer.
      return WriteInteger(Value);
  }
}

void TWriter::WriteObjectProp(TPersistent* Instance, PPropInfo Prop) {
  TObject* value = GetObjectProp(Instance, Prop);
  TObject* const base = FAncestor != nullptr && FAncestor->InheritsFrom(Prop->Owner)
                            ? GetObjectProp(FAncestor, Prop)
                            : nullptr;
  const bool againstAncestor = FAncestor != nullptr && FAncestor->InheritsFrom(Prop->Owner);
  if (value == nullptr) {
    // Only an ancestor's reference can differ from no object.
    if (base == nullptr || !Is<TComponent>(base)) return;
    WriteStr(FPropPath + Prop->Name);
    WriteValue(vaNil);
    return;
  }
  if (auto* component = As<TComponent>(value)) {
    const std::string reference = ComponentValue(component, FLookupRoot);
    if (reference.empty()) return;
    if (auto* same = As<TComponent>(base);
        same != nullptr && againstAncestor && ComponentValue(same, FLookupRoot) == reference) {
      return;
    }
    WriteStr(FPropPath + Prop->Name);
    WriteIdent(reference);
    return;
  }
  auto* nested = As<TPersistent>(value);
  if (nested == nullptr) return;
  // A nested object's properties are written with its dotted path, against the ancestor's
  // nested object; a collection's items follow as the property's value unless they are the
  // ancestor's.
  const TNestingGuard nesting(FNesting, MaxValueNesting, RaiseNestingTooDeep);
  auto* nestedBase = As<TPersistent>(base);
  if (nestedBase != nullptr && nestedBase->ClassType() != nested->ClassType()) nestedBase = nullptr;
  {
    const filer::TRestore path(FPropPath, FPropPath + Prop->Name + ".");
    const filer::TRestore ancestor(FAncestor, nestedBase);
    WriteProperties(nested);
  }
  if (auto* collection = As<TCollection>(nested)) {
    if (!againstAncestor || !SameItems(collection, As<TCollection>(base))) {
      WriteStr(FPropPath + Prop->Name);
      WriteCollection(collection);
    }
  }
}

bool TWriter::SameItems(TCollection* A, TCollection* B) {
  if (B == nullptr || A->GetCount() != B->GetCount()) return false;
  auto image = [](TCollection* Collection) {
    TMemoryStream stream;
    TWriter writer(&stream, 4096);
    writer.WriteCollection(Collection);
    writer.FlushBuffer();
    return std::string(reinterpret_cast<const char*>(stream.Memory()),
                       static_cast<size_t>(stream.GetSize()));
  };
  return image(A) == image(B);
}

void TWriter::WriteCollection(TCollection* Value) {
  WriteValue(vaCollection);
  {
    // Items are written with names of their own, against no ancestor.
    const filer::TRestore path(FPropPath, std::string());
    const filer::TRestore ancestor(FAncestor, nullptr);
    for (int32_t i = 0; i < Value->GetCount(); ++i) {
      WriteListBegin();
      WriteProperties(Value->GetItem(i));
      WriteListEnd();
    }
  }
  WriteListEnd();
}

}  // namespace host
