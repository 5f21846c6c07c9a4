//===- host/dsgnintf/PropertyEditor.cpp - The base property editor -===//
#include "host/DsgnIntf.h"

#include "host/Consts.h"

namespace host {

// Holds the instance and property pairs that one editor works on and gives neutral defaults for
// the editor operations. SetPropEntry fills the list; GetPropInfo, and through it GetName and
// GetPropType, reads just the first entry, so they return null or an empty name until entry 0 is
// set. The editing hooks do nothing here, and SetValue drops its argument.
TPropertyEditor::TPropertyEditor(TFormDesigner* ADesigner) : FDesigner(ADesigner) {}

void TPropertyEditor::Activate() {}

// Compares no values: a single entry counts as equal, several entries give false.
bool TPropertyEditor::AllEqual() {
  return PropCount() == 1;
}

void TPropertyEditor::Edit() {}

TPropertyAttributes TPropertyEditor::GetAttributes() {
  return {TPropertyAttribute::paMultiSelect, TPropertyAttribute::paRevertable};
}

int32_t TPropertyEditor::GetEditLimit() {
  return 255;
}

std::string TPropertyEditor::GetName() {
  PPropInfo info = GetPropInfo();
  return info != nullptr ? info->Name : std::string();
}

void TPropertyEditor::GetProperties(TGetPropEditProc) {}

std::string TPropertyEditor::GetValue() {
  return "(unknown)";
}

void TPropertyEditor::GetValues(TGetStrProc) {}

void TPropertyEditor::Initialize() {}

void TPropertyEditor::SetValue(const std::string&) {}

void TPropertyEditor::SetPropEntry(int32_t Index, TPersistent* AInstance, PPropInfo APropInfo) {
  // An index one past the end appends, so the list grows without gaps: with two entries, 0 or 1
  // replaces, 2 appends and 3 is ignored.
  if (Index < 0 || Index > PropCount()) return;
  if (Index == PropCount()) {
    FPropList.push_back({AInstance, APropInfo});
  } else {
    FPropList[static_cast<size_t>(Index)] = {AInstance, APropInfo};
  }
}

TPersistent* TPropertyEditor::GetComponent(int32_t Index) const noexcept {
  if (Index < 0 || Index >= PropCount()) return nullptr;
  return FPropList[static_cast<size_t>(Index)].Instance;
}

PPropInfo TPropertyEditor::GetPropInfo() const noexcept {
  return FPropList.empty() ? nullptr : FPropList.front().PropInfo;
}

PTypeInfo TPropertyEditor::GetPropType() const noexcept {
  PPropInfo info = GetPropInfo();
  return info != nullptr ? info->PropType : nullptr;
}

intptr_t TPropertyEditor::GetOrdValue() const {
  if (FPropList.empty()) throw EPropertyError(SInvalidPropertyValue);
  const TInstProp& first = FPropList.front();
  // An object property is returned as its pointer cast to an integer; callers must cast it back.
  if (first.PropInfo != nullptr && first.PropInfo->PropType->Kind == tkClass) {
    return reinterpret_cast<intptr_t>(GetObjectProp(first.Instance, first.PropInfo));
  }
  return GetOrdProp(first.Instance, first.PropInfo);
}

}  // namespace host
