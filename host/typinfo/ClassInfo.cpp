//===- host/typinfo/ClassInfo.cpp - Property lists of classes -----------===//
//
// The type information of a class is made in two steps. Its record (kind, name, class) is made
// without a lock the first time anyone asks, and stored in the class record. Its property lists
// are made under one lock the first time they are needed, from the root class down, so that a
// class whose `Published` names its own class, or a class that names it back, needs nothing
// that is still being made.
#include "host/TypInfo.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "host/SysUtils.h"

namespace host {

namespace {

// Own holds the properties the class itself publishes; Declared and Sorted point into Own of this
// class and of its ancestors, so an ancestor's record must outlive those of its descendants. The
// lists are filled once, before Built becomes true, and stay unchanged afterwards, which lets
// readers use them without the lock.
struct TClassTypeInfo : TTypeInfo {
  TTypeData ClassData;
  std::atomic<bool> Built{false};
  std::vector<std::unique_ptr<TPropInfo>> Own;
  std::vector<PPropInfo> Declared;
  std::vector<PPropInfo> Sorted;
  std::vector<std::unique_ptr<TMethodInfo>> Methods;  // its own, in declaration order
};

std::mutex& BuildLock() {
  static auto* lock = new std::mutex;  // never destroyed: used from static destructors too
  return *lock;
}

// AClass must not be nil. Casting const away is sound because ClassInfo creates each of these
// records as a non-const TClassTypeInfo.
TClassTypeInfo& BlockOf(TClass AClass) {
  return *const_cast<TClassTypeInfo*>(static_cast<const TClassTypeInfo*>(ClassInfo(AClass)));
}

// Runs under BuildLock with the parent's lists complete.
void BuildOne(TClassTypeInfo& Block) {
  const TClass cls = Block.ClassData.ClassType;
  std::vector<PPropInfo> declared;
  // Starting from a copy of the parent's list leaves inherited properties at the positions they
  // have there, so their NameIndex holds for this class too.
  if (cls->Parent != nullptr) declared = BlockOf(cls->Parent).Declared;
  std::vector<std::unique_ptr<TPropInfo>> own;
  if (cls->Publish != nullptr) {
    TPublishedTable table(cls);
    // This runs with BuildLock held, and the mutex is not recursive: a Publish function may ask
    // for ClassInfo, but must not ask for the property lists of a class that is not built yet.
    cls->Publish(table);
    own = std::move(table.Entries());
    Block.Methods = std::move(table.Methods());
  }
  for (auto& prop : own) {
    auto same = std::find_if(declared.begin(), declared.end(),
                             [&](PPropInfo p) { return p->Name == prop->Name; });
    if (same != declared.end()) {
      // A redeclared property takes over the inherited slot. With A and B inherited, publishing B
      // and C gives B index 1 and C index 2; the parent's own list still points to its own B.
      prop->NameIndex = static_cast<int32_t>(same - declared.begin());
      *same = prop.get();
    } else {
      prop->NameIndex = static_cast<int32_t>(declared.size());
      declared.push_back(prop.get());
    }
  }
  std::vector<PPropInfo> sorted = declared;
  // GetPropInfo searches this list by halves with the same CompareStr, so the two orderings must
  // stay alike.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](PPropInfo a, PPropInfo b) { return CompareStr(a->Name, b->Name) < 0; });
  Block.Own = std::move(own);
  Block.Declared = std::move(declared);
  Block.Sorted = std::move(sorted);
  Block.ClassData.PropCount = static_cast<int32_t>(Block.Declared.size());
  // Must come last: the release store pairs with the acquire load in CompleteClass, so a thread
  // that sees true also sees the finished lists.
  Block.Built.store(true, std::memory_order_release);
}

const TClassTypeInfo* CompleteClass(PTypeInfo TypeInfo) {
  if (TypeInfo == nullptr || TypeInfo->Kind != tkClass) return nullptr;
  auto& block = *const_cast<TClassTypeInfo*>(static_cast<const TClassTypeInfo*>(TypeInfo));
  if (block.Built.load(std::memory_order_acquire)) return &block;
  std::lock_guard guard(BuildLock());
  // Gathers unbuilt classes upwards and builds them in reverse. If C derives from B and B from a
  // built A, pending is C, B and the building order is B, C. It stays empty when another thread
  // finished the class while this one waited.
  std::vector<TClassTypeInfo*> pending;
  for (TClass c = block.ClassData.ClassType; c != nullptr; c = c->Parent) {
    TClassTypeInfo& b = BlockOf(c);
    // A built class has built ancestors, so the walk can stop here. Relaxed order is enough
    // because Built is set only under the lock held here.
    if (b.Built.load(std::memory_order_relaxed)) break;
    pending.push_back(&b);
  }
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) BuildOne(**it);
  return &block;
}

}  // namespace

PTypeInfo ClassInfo(TClass AClass) {
  if (AClass == nullptr) return nullptr;
  if (const TTypeInfo* known = AClass->TypeInfo.load(std::memory_order_acquire)) return known;
  // The record is filled in before the exchange below makes it visible to other threads, which may
  // then read it without a lock.
  auto made = std::make_unique<TClassTypeInfo>();
  made->Kind = tkClass;
  made->Name = AClass->Name;
  made->Data = &made->ClassData;
  made->ClassData.ClassType = AClass;
  const TTypeInfo* expected = nullptr;
  // Never freed: type records live as long as the class records that point to them.
  if (AClass->TypeInfo.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) {
    return made.release();
  }
  // Another thread stored its record first: the failed exchange put that one in expected, and the
  // one made here is freed on return.
  return expected;
}

const TTypeData* GetTypeData(PTypeInfo TypeInfo) {
  if (TypeInfo == nullptr) return nullptr;
  // For a class this fills in PropCount, which is not set before the lists are built; for other
  // kinds it does nothing.
  CompleteClass(TypeInfo);
  return TypeInfo->Data;
}

std::span<const PPropInfo> GetPropList(PTypeInfo TypeInfo) {
  const TClassTypeInfo* block = CompleteClass(TypeInfo);
  if (block == nullptr) return {};
  return block->Sorted;
}

// With a nil PropList it only counts, so a caller can size the array first and call again with the
// same filter. The order is that of the sorted list.
int32_t GetPropList(PTypeInfo TypeInfo, TTypeKinds TypeKinds, PPropInfo* PropList) {
  int32_t count = 0;
  for (PPropInfo prop : GetPropList(TypeInfo)) {
    if (!TypeKinds.Contains(prop->PropType->Kind)) continue;
    if (PropList != nullptr) PropList[count] = prop;
    ++count;
  }
  return count;
}

// The property at position i has NameIndex i, unlike in the sorted list of GetPropList.
std::span<const PPropInfo> GetPropInfos(PTypeInfo TypeInfo) {
  const TClassTypeInfo* block = CompleteClass(TypeInfo);
  if (block == nullptr) return {};
  return block->Declared;
}

// PropList must have room for PropCount pointers; no length is checked.
void GetPropInfos(PTypeInfo TypeInfo, PPropInfo* PropList) {
  std::span<const PPropInfo> props = GetPropInfos(TypeInfo);
  std::copy(props.begin(), props.end(), PropList);
}

PPropInfo GetPropInfo(PTypeInfo TypeInfo, std::string_view PropName) {
  std::span<const PPropInfo> props = GetPropList(TypeInfo);
  auto it =
      std::lower_bound(props.begin(), props.end(), PropName,
                       [](PPropInfo p, std::string_view n) { return CompareStr(p->Name, n) < 0; });
  // lower_bound stops at the first name not less than PropName, which may be a different name or
  // the end, hence both tests.
  return it != props.end() && (*it)->Name == PropName ? *it : nullptr;
}

PPropInfo GetPropInfo(TObject* Instance, std::string_view PropName) {
  if (Instance == nullptr) return nullptr;
  return GetPropInfo(ClassInfo(Instance->ClassType()), PropName);
}

PMethodInfo GetMethodInfo(TClass AClass, std::string_view Name) {
  // The most derived declaration wins; within a class, the exact spelling before another case.
  for (TClass c = AClass; c != nullptr; c = c->Parent) {
    const TClassTypeInfo* block = CompleteClass(ClassInfo(c));
    PMethodInfo found = nullptr;
    for (const auto& method : block->Methods) {
      if (method->Name == Name) return method.get();
      if (found == nullptr && SameText(method->Name, Name)) found = method.get();
    }
    // Returned only once the whole class has been searched for the exact spelling. A match in
    // another case here still hides an exact one in an ancestor.
    if (found != nullptr) return found;
  }
  return nullptr;
}

TMethodCode MethodAddress(TClass AClass, std::string_view Name) {
  PMethodInfo method = GetMethodInfo(AClass, Name);
  return method != nullptr ? method->Code : nullptr;
}

std::string MethodName(TClass AClass, TMethodCode Code) {
  // Without this, nil would match a method registered with nil code.
  if (Code == nullptr) return {};
  for (TClass c = AClass; c != nullptr; c = c->Parent) {
    for (const auto& method : CompleteClass(ClassInfo(c))->Methods) {
      if (method->Code == Code) return method->Name;
    }
  }
  return {};
}

void TPublishedTable::AddMethod(std::string_view Name, PTypeInfo Type, TMethodCode Code,
                                void* (*Self)(TObject*)) {
  auto method = std::make_unique<TMethodInfo>();
  method->Name = std::string(Name);
  method->Type = Type;
  method->Code = Code;
  method->Owner = FOwner;
  method->Self = Self;
  auto same = std::find_if(FMethods.begin(), FMethods.end(),
                           [&](const auto& m) { return m->Name == Name; });
  // A second entry of the same spelling replaces the first in its place, keeping the declaration
  // order; names that differ in case stay separate.
  if (same != FMethods.end()) {
    *same = std::move(method);
  } else {
    FMethods.push_back(std::move(method));
  }
}

// The reference returned stays valid as more entries are added, since each property is its own
// heap object, but adding the same name again destroys the earlier one.
TPropInfo& TPublishedTable::Add(std::string_view Name, PTypeInfo Type,
                                std::unique_ptr<const TPropAccessor> Access) {
  auto prop = std::make_unique<TPropInfo>();
  prop->Name = std::string(Name);
  prop->PropType = Type;
  prop->Owner = FOwner;
  prop->Access = std::move(Access);
  auto same = std::find_if(FEntries.begin(), FEntries.end(),
                           [&](const auto& p) { return p->Name == Name; });
  if (same != FEntries.end()) {
    *same = std::move(prop);
    return **same;
  }
  FEntries.push_back(std::move(prop));
  return *FEntries.back();
}

}  // namespace host
