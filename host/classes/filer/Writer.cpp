//===- host/classes/filer/Writer.cpp - TWriter: components and properties ===//
#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/TypInfo.h"
#include "host/classes/Collection.h"
#include "host/classes/Component.h"
#include "host/classes/Errors.h"
#include "host/classes/Filer.h"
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

}  // namespace

void TWriter::EnterNesting() {
  if (FNesting >= MaxValueNesting) throw EWriteError(Format(SNestingTooDeep, {MaxValueNesting}));
  ++FNesting;
}

void TWriter::WriteRootComponent(TComponent* Root) {
  FRoot = FLookupRoot = Root;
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
  WritePrefix((Instance->ComponentState() & csInline) != 0 ? ffInline : 0, 0);
  WriteStr(Instance->ClassName());
  WriteStr(Instance->Name());
  WriteProperties(Instance);
  WriteListEnd();
  FOpen.emplace_back();
  Instance->GetChildren(TGetChildProc::Bind<&TWriter::AddChild>(this), FRoot);
  // As the reader reads them: one loop over the open components writes the children at any
  // depth; a WriteData met inside the loop leaves its component open.
  if (FOpen.size() > 1 && FInChildLoop) return;
  const size_t base = FOpen.size() - 1;
  FInChildLoop = true;
  try {
    for (;;) {
      TOpenComponent& top = FOpen.back();
      if (top.Next < top.Children.size()) {
        WriteComponent(top.Children[top.Next++]);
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

void TWriter::AddChild(TComponent* Child) {
  FOpen.back().Children.push_back(Child);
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
  const std::string name = FPropPath + Prop->Name;
  switch (type->Kind) {
    case tkInteger:
      // As the host writes it: the 32-bit ordinal, so an unsigned value above 2^31 - 1 is
      // stored by its bits as a negative integer.
      WriteStr(name);
      WriteInteger(GetOrdProp(Instance, Prop));
      return;
    case tkChar:
      WriteStr(name);
      WriteChar(static_cast<char>(GetOrdProp(Instance, Prop)));
      return;
    case tkWChar:
      WriteStr(name);
      WriteWideString(std::u16string(1, static_cast<char16_t>(GetOrdProp(Instance, Prop))));
      return;
    case tkEnumeration:
      WriteStr(name);
      WriteIdent(GetEnumName(type, GetOrdProp(Instance, Prop)));
      return;
    case tkSet: {
      const auto bits = static_cast<uint32_t>(GetOrdProp(Instance, Prop));
      const PTypeInfo element = GetTypeData(type)->CompType;
      std::vector<std::string> names;
      for (int32_t i = 0; i < 32; ++i) {
        if ((bits & (uint32_t{1} << i)) != 0) names.push_back(GetEnumName(element, i));
      }
      WriteStr(name);
      WriteSet(names);
      return;
    }
    case tkFloat:
      if (const long double value = GetFloatProp(Instance, Prop); value != 0) {
        WriteStr(name);
        WriteFloat(value);
      }
      return;
    case tkString:
    case tkLString:
      if (const std::string value = GetStrProp(Instance, Prop); !value.empty()) {
        WriteStr(name);
        WriteString(value);
      }
      return;
    case tkWString:
      if (const std::u16string value = GetWideStrProp(Instance, Prop); !value.empty()) {
        WriteStr(name);
        WriteWideString(value);
      }
      return;
    case tkVariant: {
      const TVariant value = GetVariantProp(Instance, Prop);
      if (value.IsEmpty()) return;
      WriteStr(name);
      std::visit(
          [this](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, bool>) {
              WriteBoolean(v);
            } else if constexpr (std::is_same_v<V, int64_t>) {
              WriteInteger(v);
            } else if constexpr (std::is_same_v<V, long double>) {
              WriteFloat(v);
            } else if constexpr (std::is_same_v<V, std::string>) {
              WriteString(v);
            }
          },
          value.Value());
      return;
    }
    default:
      // Events are bound to code, not to names: they are not written.
      return;
  }
}

void TWriter::WriteObjectProp(TPersistent* Instance, PPropInfo Prop) {
  TObject* value = GetObjectProp(Instance, Prop);
  if (value == nullptr) return;
  if (auto* component = As<TComponent>(value)) {
    const std::string reference = ComponentValue(component, FLookupRoot);
    if (reference.empty()) return;
    WriteStr(FPropPath + Prop->Name);
    WriteIdent(reference);
    return;
  }
  auto* nested = As<TPersistent>(value);
  if (nested == nullptr) return;
  // A nested object's properties are written with its dotted path; a collection's items
  // follow as the property's value.
  EnterNesting();
  const std::string outer_path = FPropPath;
  try {
    FPropPath += Prop->Name + ".";
    WriteProperties(nested);
    FPropPath = outer_path;
    if (auto* collection = As<TCollection>(nested)) {
      WriteStr(FPropPath + Prop->Name);
      WriteCollection(collection);
    }
  } catch (...) {
    FPropPath = outer_path;
    --FNesting;
    throw;
  }
  --FNesting;
}

void TWriter::WriteCollection(TCollection* Value) {
  WriteValue(vaCollection);
  const std::string outer_path = FPropPath;
  FPropPath.clear();
  try {
    for (int32_t i = 0; i < Value->GetCount(); ++i) {
      WriteListBegin();
      WriteProperties(Value->GetItem(i));
      WriteListEnd();
    }
  } catch (...) {
    FPropPath = outer_path;
    throw;
  }
  FPropPath = outer_path;
  WriteListEnd();
}

}  // namespace host
