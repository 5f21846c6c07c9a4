//===- host/DsgnIntf.h - The design environment's interface for design-time code -*- C++ -*-===//
//
// The host's DsgnIntf unit, as far as design-time packages use it:
// - `TFormDesigner`, the designer of the form being edited: design-time code tells it that the
//   design was modified and asks it to select an object (the property inspector then shows
//   that object). The design environment implements it.
// - `TPropertyEditor`, the base of the editors that the property inspector makes for a
//   property of the selected objects, and `RegisterPropertyEditor` with the lookup
//   `GetEditorClass` that finds the editor for a property.
// - `RegisterComponents`, which puts component classes on pages of the component palette, and
//   `PalettePages`, which reads the palette back.
//
// All of it runs on the design environment's user-interface thread; the registries are not
// locked.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/Classes.h"
#include "host/TypInfo.h"

namespace host {

/// The designer of one form. Implemented by the design environment.
class TFormDesigner : public TObject {
  QUORVEL_CLASS(TFormDesigner, TObject)

 public:
  /// The design was modified: the form needs saving and the inspector shows values anew.
  virtual void Modified() = 0;
  /// Makes `Instance` the object the property inspector shows (nil: none). The designer keeps
  /// the reference; the object must stay alive while it is selected.
  virtual void SelectComponent(TPersistent* Instance) = 0;
  /// The objects selected now.
  virtual std::vector<TPersistent*> GetSelections() = 0;
};

/// What the property inspector offers for a property, numbered as the host numbers them.
enum class TPropertyAttribute : uint8_t {
  paValueList,      ///< a drop-down list of `GetValues`
  paSubProperties,  ///< an expandable list of `GetProperties`
  paDialog,         ///< a button beside the value that calls `Edit`
  paMultiSelect,    ///< shown when several objects are selected
  paAutoUpdate,     ///< `SetValue` after every keystroke
  paSortList,       ///< the value list sorted
  paReadOnly,       ///< the value cannot be typed in
  paRevertable      ///< the value can be reverted to the inherited one
};
QUORVEL_ENUM(TPropertyAttribute, paValueList, paSubProperties, paDialog, paMultiSelect,
             paAutoUpdate, paSortList, paReadOnly, paRevertable)
using TPropertyAttributes = TSet<TPropertyAttribute>;

class TPropertyEditor;
using TPropertyEditorClass = TClassOf<TPropertyEditor>;
/// Receives the editors of sub-properties.
using TGetPropEditProc = TMethod<void(TPropertyEditor* Prop)>;
/// Receives the entries of a value list.
using TGetStrProc = TMethod<void(const std::string& S)>;

/// The editor of one property of the selected objects. Each derived class overrides what it
/// changes; its family constructor takes the designer.
class TPropertyEditor : public TObject {
  QUORVEL_CLASS(TPropertyEditor, TObject)

 public:
  using TFamilyArg = TFormDesigner;

  /// An editor for no property yet; `SetPropEntry` names the property of each object. The
  /// designer is not owned and may be nil.
  explicit TPropertyEditor(TFormDesigner* ADesigner);

  // Virtual operations, in the host's slot order.

  /// The inspector selected the property; the base does nothing.
  virtual void Activate();
  /// True when the property has the same value in every object; the base: one object only.
  virtual bool AllEqual();
  /// The user asked to edit the value (double click, or the dialog button); the base does
  /// nothing.
  virtual void Edit();
  /// The base offers multiple selection and reverting.
  virtual TPropertyAttributes GetAttributes();
  /// The longest value that can be typed in; the base: 255.
  virtual int32_t GetEditLimit();
  /// The property's name.
  virtual std::string GetName();
  /// Hands the editors of the sub-properties to `Proc`; the base has none.
  virtual void GetProperties(TGetPropEditProc Proc);
  /// The value as the inspector shows it; the base: "(unknown)".
  virtual std::string GetValue();
  /// Hands the entries of the value list to `Proc`; the base has none.
  virtual void GetValues(TGetStrProc Proc);
  /// Called once after the property entries were set; the base does nothing.
  virtual void Initialize();
  /// The user typed `Value`; the base ignores it.
  virtual void SetValue(const std::string& Value);

  /// Names the property `APropInfo` of `AInstance` as entry `Index` (0 to the count; the count
  /// grows by one at the end).
  void SetPropEntry(int32_t Index, TPersistent* AInstance, PPropInfo APropInfo);
  int32_t PropCount() const noexcept { return static_cast<int32_t>(FPropList.size()); }
  /// The object of entry `Index`, or nil.
  TPersistent* GetComponent(int32_t Index) const noexcept;
  TFormDesigner* Designer() const noexcept { return FDesigner; }

 protected:
  /// The property's descriptor (of the first object); nil before `SetPropEntry`.
  PPropInfo GetPropInfo() const noexcept;
  PTypeInfo GetPropType() const noexcept;
  /// The value of the first object's property as an ordinal; for a property of the class
  /// kind, the address of the object it holds (0 when it holds none). Raises
  /// `EPropertyError` before `SetPropEntry`, and the type information unit's errors for a
  /// property of another kind.
  intptr_t GetOrdValue() const;

 private:
  struct TInstProp {
    TPersistent* Instance;
    PPropInfo PropInfo;
  };
  TFormDesigner* FDesigner;
  std::vector<TInstProp> FPropList;
};

/// Registers `EditorClass` for the properties of type `PropertyType` (for a class type: that
/// class or a derived one) of components of `ComponentClass` or a derived class (nil: of every
/// class) named `PropertyName` (compared without letter case; empty: every name). A nil type
/// or editor class is ignored.
void RegisterPropertyEditor(PTypeInfo PropertyType, TClass ComponentClass,
                            std::string_view PropertyName, TPropertyEditorClass EditorClass);

/// The editor class for the property `PropInfo` of an object of class `ComponentClass`, or nil
/// when none is registered. Of the registrations that match, the most specific wins: an exact
/// type before a base class, a nearer base class before a farther one, a named component
/// class before none, a property name before none; among equals, the latest.
TPropertyEditorClass GetEditorClass(PPropInfo PropInfo, TClass ComponentClass);

/// What the property inspector does for one property of one object: finds the editor class,
/// makes the editor with `Designer`, names the property and initialises it. Nil when no editor
/// is registered. The caller owns the editor.
std::unique_ptr<TPropertyEditor> CreatePropertyEditor(TPersistent* Instance, PPropInfo PropInfo,
                                                      TFormDesigner* Designer);

/// One page of the component palette.
struct TPalettePage {
  std::string Name;
  std::vector<TComponentClass> Classes;
};

/// Puts `ComponentClasses` on the palette page `Page` (made when new), each class once, in
/// order, and registers each with the class registry so that form files can name it. Nil
/// classes are ignored.
void RegisterComponents(std::string_view Page,
                        std::initializer_list<TComponentClass> ComponentClasses);

/// The palette's pages in the order they were first named, with their classes.
const std::vector<TPalettePage>& PalettePages() noexcept;

}  // namespace host
