//===- host/dsgnintf/Registration.cpp - Property editor registry and component palette -===//
#include <algorithm>

#include "host/DsgnIntf.h"
#include "host/SysUtils.h"

namespace host {
namespace {

// Keeps two process-wide lists, one of property editor registrations and one of palette pages, and
// picks the best editor for a property. GetEditorClass passes each registration to Matches, which
// rejects it or fills a TMatch with its rank, and keeps the best one. CreatePropertyEditor builds
// an editor from that result and binds it to its property. RegisterComponents works apart from
// this and groups component classes under page names.
struct TEditorEntry {
  PTypeInfo PropertyType;
  TClass ComponentClass;
  std::string PropertyName;
  TPropertyEditorClass EditorClass;
};

// Never destroyed: design-time packages may register from static initialisers and the
// environment may look editors up until the process ends.
std::vector<TEditorEntry>& Editors() {
  static auto* editors = new std::vector<TEditorEntry>;
  return *editors;
}

std::vector<TPalettePage>& Palette() {
  static auto* palette = new std::vector<TPalettePage>;
  return *palette;
}

TClass ClassOfType(PTypeInfo Type) {
  return Type->Kind == tkClass ? GetTypeData(Type)->ClassType : nullptr;
}

// The number of inheritance steps from `Derived` up to `Base`; -1 when it does not inherit.
int Distance(TClass Derived, TClass Base) noexcept {
  int steps = 0;
  // Equal classes give 0 and a direct parent gives 1. A null `Derived` gives -1 at once, so a
  // lookup without a component class cannot match an entry that names one.
  for (TClass c = Derived; c != nullptr; c = c->Parent, ++steps) {
    if (c == Base) return steps;
  }
  return -1;
}

struct TMatch {
  int TypeDistance;       // 0 for the exact type
  int ComponentDistance;  // steps to the registered component class; a large value for none
  bool Named;

  // Nearer types first, then named component classes, nearer ones first, then names.
  bool BetterThanOrEqual(const TMatch& Other) const noexcept {
    // The type decides before the component: an entry for the exact type and any component (0, 1
    // << 20) beats one for the parent type and the exact component (1, 0).
    if (TypeDistance != Other.TypeDistance) return TypeDistance < Other.TypeDistance;
    if (ComponentDistance != Other.ComponentDistance) {
      return ComponentDistance < Other.ComponentDistance;
    }
    // A full tie returns true, and GetEditorClass scans in registration order, so the later of two
    // equal registrations wins.
    return Named || !Other.Named;
  }
};

// Far above a real inheritance depth, so an entry without a component class ranks behind every
// entry whose component class matches.
constexpr int kAnyComponent = 1 << 20;

bool Matches(const TEditorEntry& Entry, PPropInfo PropInfo, TClass ComponentClass, TMatch& Match) {
  PTypeInfo type = PropInfo->PropType;
  if (Entry.PropertyType == type) {
    Match.TypeDistance = 0;
  } else if (ClassOfType(type) != nullptr && ClassOfType(Entry.PropertyType) != nullptr) {
    // An entry for a class also serves properties of its descendants, but not of its ancestors;
    // those give -1 and are rejected.
    Match.TypeDistance = Distance(ClassOfType(type), ClassOfType(Entry.PropertyType));
    if (Match.TypeDistance < 0) return false;
  } else {
    return false;
  }
  if (Entry.ComponentClass == nullptr) {
    Match.ComponentDistance = kAnyComponent;
  } else {
    Match.ComponentDistance = Distance(ComponentClass, Entry.ComponentClass);
    if (Match.ComponentDistance < 0) return false;
  }
  Match.Named = !Entry.PropertyName.empty();
  // An entry without a name fits a property of any name; otherwise the names are compared ignoring
  // case.
  return !Match.Named || SameText(Entry.PropertyName, PropInfo->Name);
}

}  // namespace

void RegisterPropertyEditor(PTypeInfo PropertyType, TClass ComponentClass,
                            std::string_view PropertyName, TPropertyEditorClass EditorClass) {
  // Incomplete registrations are dropped silently, which lets Matches dereference the property
  // type unchecked. A null component class or an empty name is kept and means no restriction.
  if (PropertyType == nullptr || !EditorClass) return;
  Editors().push_back({PropertyType, ComponentClass, std::string(PropertyName), EditorClass});
}

TPropertyEditorClass GetEditorClass(PPropInfo PropInfo, TClass ComponentClass) {
  if (PropInfo == nullptr) return {};
  const TEditorEntry* best = nullptr;
  TMatch bestMatch{};
  for (const TEditorEntry& entry : Editors()) {
    TMatch match{};
    if (!Matches(entry, PropInfo, ComponentClass, match)) continue;
    if (best == nullptr || match.BetterThanOrEqual(bestMatch)) {
      best = &entry;
      bestMatch = match;
    }
  }
  return best != nullptr ? best->EditorClass : TPropertyEditorClass();
}

std::unique_ptr<TPropertyEditor> CreatePropertyEditor(TPersistent* Instance, PPropInfo PropInfo,
                                                      TFormDesigner* Designer) {
  TPropertyEditorClass editorClass =
      GetEditorClass(PropInfo, Instance != nullptr ? Instance->ClassType() : nullptr);
  if (!editorClass) return nullptr;
  std::unique_ptr<TPropertyEditor> editor(editorClass.Create(Designer));
  // The property is bound before Initialize runs, so that an override can already read it.
  editor->SetPropEntry(0, Instance, PropInfo);
  editor->Initialize();
  return editor;
}

void RegisterComponents(std::string_view Page,
                        std::initializer_list<TComponentClass> ComponentClasses) {
  auto& palette = Palette();
  auto page = std::find_if(palette.begin(), palette.end(),
                           [&](const TPalettePage& p) { return p.Name == Page; });
  // The insertion may move the pages, so `page` is taken from its result and not from the old end
  // iterator.
  if (page == palette.end()) page = palette.insert(palette.end(), {std::string(Page), {}});
  for (TComponentClass c : ComponentClasses) {
    if (!c) continue;
    RegisterClass(c.Class());
    // Listing a class again on the same page adds no second entry, though RegisterClass still runs
    // for it.
    if (std::find(page->Classes.begin(), page->Classes.end(), c) == page->Classes.end()) {
      page->Classes.push_back(c);
    }
  }
}

const std::vector<TPalettePage>& PalettePages() noexcept {
  return Palette();
}

}  // namespace host
