//===- stream/ObjectReader.cpp - Reading objects, properties and list bodies -===//
#include <algorithm>
#include <cstring>
#include <limits>

#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/Batch.h"
#include "host/classes/ByteOrder.h"
#include "host/system/LargeBlocks.h"
#include "stream/ExtendedFloat.h"
#include "stream/ObjectIO.h"
#include "tree/NodeInternals.h"
#include "tree/NodeMemory.h"
#include "treecoll/Filer.h"
#include "treecoll/GenericNode.h"
#include "treecoll/StreamError.h"

namespace Treecoll::detail {

namespace {

// A child record holds at least a class name of one byte (3 bytes) and a body length.
constexpr std::size_t kMinChildBytes = 3 + 4;

[[noreturn]] void RaiseReadError() {
  throw host::EReadError(host::SReadError);
}

[[noreturn]] void RaiseInvalidValue() {
  throw host::EReadError(host::SInvalidPropertyValue);
}

// Narrows the cursor's limit to a frame for as long as the frame is read.
class TLimitGuard {
 public:
  TLimitGuard(std::size_t& Limit, std::size_t Inner) noexcept : FLimit(Limit), FSaved(Limit) {
    FLimit = Inner;
  }
  ~TLimitGuard() { FLimit = FSaved; }
  TLimitGuard(const TLimitGuard&) = delete;
  TLimitGuard& operator=(const TLimitGuard&) = delete;

 private:
  std::size_t& FLimit;
  std::size_t FSaved;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Primitives

void TObjectReader::RaiseTooShort() {
  RaiseReadError();
}

std::string_view TObjectReader::ReadStringView() {
  if (FLimit - FPos >= 2 && FData[FPos] == vaString && FData[FPos + 1] <= FLimit - FPos - 2) {
    const std::string_view s(reinterpret_cast<const char*>(FData + FPos + 2), FData[FPos + 1]);
    FPos += 2 + s.size();
    return s;
  }
  std::size_t n = 0;
  switch (ReadByte()) {
    case vaNull:
      return {};
    case vaString:
      n = ReadByte();
      break;
    case vaLString: {
      const int32_t length = ReadInt32();
      if (length < 0) RaiseReadError();
      n = static_cast<std::size_t>(length);
      break;
    }
    default:
      RaiseInvalidValue();
  }
  Need(n);
  const std::string_view s(reinterpret_cast<const char*>(FData + FPos), n);
  FPos += n;
  return s;
}

std::size_t TObjectReader::EnterFrame(int32_t Length) {
  if (static_cast<std::size_t>(Length) > FLimit - FPos) RaiseReadError();
  return FPos + static_cast<std::size_t>(Length);
}

// ---------------------------------------------------------------------------------------------
// Objects

void TObjectReader::ReadObject(host::TPersistent* Object) {
  const int32_t length = ReadInt32();
  if (length <= 0) return;
  ReadBody(Object, EnterFrame(length));
}

void TObjectReader::ReadBody(host::TPersistent* Object, std::size_t BodyEnd) {
  {
    TLimitGuard frame(FLimit, BodyEnd);
    MergeProperties(Object, PlanOf(Object->ClassType()), static_cast<int64_t>(FPos));
    if (auto* collection = host::As<host::TCollection>(Object)) {
      ReadCollection(collection);
    } else if (auto* node = host::As<TTreeCollection>(Object)) {
      ReadTreeCollection(node);
    } else if (auto* strings = host::As<host::TStrings>(Object)) {
      ReadStrings(strings);
    }
  }
  FPos = BodyEnd;  // bytes that nothing read are dropped
}

// The record of `Step`'s property at the cursor, known by its name bytes (`AtRecordOf`), read
// through the step's quick form. False, with nothing read, when a record came before and this
// one is not whole: the list body begins here.
inline bool TObjectReader::ReadInPlace(host::TPersistent* Object, const TReadPlan::TStep& Step,
                                       int64_t BodyStart, bool& SawName) {
  const std::size_t after = FPos + Step.Size;
  const int64_t end = BodyStart + static_cast<int32_t>(host::LoadLE32(FData + after));
  const bool whole = end >= static_cast<int64_t>(after + 4) && end <= static_cast<int64_t>(FLimit);
  if (SawName && !whole) return false;
  SawName = true;
  FPos = after + 4;
  if (Step.Long) {
    Step.Prop->Access->SetOrd(Object, ReadInt32());
  } else if (Step.Text) {
    Step.Prop->Access->SetStr(Object, ReadStringView());
  } else {
    ReadValue(Object, Step.Prop);
  }
  return true;
}

// The sorted merge of the class's stored properties with the stream's records. Past the last
// record of a body whose records had names, bytes that do not form a whole record (a name, then
// an end offset beyond it within the frame) are the list body: the merge stops there, leaving
// the remaining properties as they are, instead of reading values out of the list body.
void TObjectReader::MergeProperties(host::TPersistent* Object, const TReadPlan& Plan,
                                    int64_t BodyStart) {
  const std::vector<TReadPlan::TStep>& props = Plan.Steps;
  bool oldMethod = false;
  bool sawName = false;
  std::string_view name;
  std::size_t i = 0;
  if (FKeep) {
    if (auto* node = host::As<TTreeCollection>(Object); node && node->KeptData()) {
      node->KeptData()->Records.clear();  // read afresh
    }
  }
  // The common case first: the records of always stored properties in their places, each
  // known by one comparison of its name bytes.
  std::size_t passStart = FPos;
  try {
    for (; i < props.size() && AtRecordOf(props[i]); ++i) {
      passStart = FPos;
      if (!ReadInPlace(Object, props[i], BodyStart, sawName)) return;
    }
  } catch (...) {
    RaisePropertyError(Object, props[i].Prop, passStart);
  }
  while (i < props.size()) {
    const TReadPlan::TStep& step = props[i];
    const host::PPropInfo prop = step.Prop;
    passStart = FPos;
    try {
      // A record in its place after one that was not: read the same way.
      if (!oldMethod && AtRecordOf(step)) {
        if (!ReadInPlace(Object, step, BodyStart, sawName)) return;
        ++i;
        continue;
      }
      if (!TakesPart(Object, prop)) {
        ++i;
        continue;
      }
      if (!oldMethod) {
        const TProbe probe = ProbeName(BodyStart);
        if (sawName && !probe.WholeRecord) return;
        name = probe.Name;
        sawName = sawName || !name.empty();
      }
      if (name.empty()) oldMethod = true;
      const int order = oldMethod ? 0 : host::CompareStr(prop->Name, name);
      if (order > 0) {
        // A record of a property this class lacks or does not store.
        FKeep ? KeepProperty(Object, BodyStart) : SkipProperty(BodyStart);
      } else if (order < 0) {
        ++i;  // the stream lacks this property: it keeps its value
      } else {
        ReadProperty(Object, prop, oldMethod);
        ++i;
      }
    } catch (...) {
      RaisePropertyError(Object, prop, passStart);
    }
  }
  // Records of properties that sort after the class's last one (a name starts with 06), and so
  // every record of a class with no property to compare them with. A body in which the merge
  // found no name was written by the old method: its bytes are values, not records.
  std::size_t recordStart = FPos;
  try {
    while (!oldMethod && FPos < FLimit && FData[FPos] == vaString &&
           ProbeName(BodyStart).WholeRecord) {
      recordStart = FPos;
      FKeep ? KeepProperty(Object, BodyStart) : SkipProperty(BodyStart);
    }
  } catch (...) {
    RaisePropertyError(Object, nullptr, recordStart);
  }
}

// Called within the handler of the failure: a property error from an object nested in this
// record already names the innermost place and passes on as it is.
void TObjectReader::RaisePropertyError(host::TPersistent* Object, host::PPropInfo Prop,
                                       std::size_t At) const {
  try {
    throw;
  } catch (const ETreeStreamError& e) {
    if (e.Text() == host::SInvalidPropertyValue) throw;
  } catch (...) {
  }
  const std::string className = Object->ClassName();
  const std::string property = Prop != nullptr ? Prop->Name : std::string();
  throw ETreeStreamError(host::SInvalidPropertyValue,
                         property.empty() ? className : className + "." + property, className,
                         property, FOrigin + static_cast<int64_t>(At));
}

void TObjectReader::RaiseClassNotFound(TTreeCollection* Parent, std::string_view ClassName) const {
  // The class name is a view of the stream's bytes, after its tag and length.
  std::size_t at = FPos;
  if (!ClassName.empty()) {
    at = static_cast<std::size_t>(reinterpret_cast<const uint8_t*>(ClassName.data()) - FData);
    at -= at >= 2 && FData[at - 2] == vaString && FData[at - 1] == ClassName.size() ? 2 : 5;
  } else if (at > 0) {
    --at;
  }
  const std::string path = Parent->GetPath();
  const bool unnamedRoot = path.empty() && Parent->GetCollection() == nullptr;
  throw ETreeStreamError(host::Format(host::SClassNotFound, {ClassName}),
                         "child " + std::to_string(Parent->GetCount()) + " of " +
                             (unnamedRoot ? std::string("the root") : path),
                         std::string(ClassName), std::string(), FOrigin + static_cast<int64_t>(at));
}

const TReadPlan& TObjectReader::FindPlan(host::TClass Class) {
  for (const auto& plan : FPlans) {
    if (plan->Class == Class) return *(FLastPlan = plan.get());
  }
  auto plan = std::make_unique<TReadPlan>();
  plan->Class = Class;
  for (host::PPropInfo prop : host::GetPropList(host::ClassInfo(Class))) {
    TReadPlan::TStep step{prop};
    const std::string record = NameRecordOf(prop->Name);
    if (AlwaysStreamed(prop) && record.size() >= 8 && record.size() <= 16) {
      step.Size = static_cast<uint8_t>(record.size());
      std::memcpy(&step.Head, record.data(), 8);
      std::memcpy(&step.Tail, record.data() + record.size() - 8, 8);
    }
    const host::TTypeKind kind = prop->PropType->Kind;
    step.Long = (kind == host::tkInteger || kind == host::tkEnumeration) &&
                OrdinalWidth(prop->PropType->Data->OrdType) == 4;
    step.Text = kind == host::tkString || kind == host::tkLString;
    plan->Steps.push_back(step);
  }
  FPlans.push_back(std::move(plan));
  return *(FLastPlan = FPlans.back().get());
}

bool TObjectReader::AtRecordOf(const TReadPlan::TStep& Step) const noexcept {
  const std::size_t n = Step.Size;
  if (n == 0 || FLimit - FPos < n + 4) return false;
  uint64_t head;
  uint64_t tail;
  std::memcpy(&head, FData + FPos, 8);
  std::memcpy(&tail, FData + FPos + n - 8, 8);
  return head == Step.Head && tail == Step.Tail;
}

TObjectReader::TProbe TObjectReader::ProbeName(int64_t BodyStart) const {
  if (FPos >= FLimit || FData[FPos] != vaString) return {};
  Need(2);
  const std::size_t n = FData[FPos + 1];
  const std::size_t after = FPos + 2 + n;
  if (n > FLimit - FPos - 2) RaiseReadError();
  TProbe probe{{reinterpret_cast<const char*>(FData + FPos + 2), n}, false};
  if (n != 0 && FLimit - after >= 4) {
    const int64_t end = BodyStart + static_cast<int32_t>(host::LoadLE32(FData + after));
    probe.WholeRecord =
        end >= static_cast<int64_t>(after + 4) && end <= static_cast<int64_t>(FLimit);
  }
  return probe;
}

void TObjectReader::SkipProperty(int64_t BodyStart) {
  ReadStringView();
  const int64_t end = BodyStart + ReadInt32();
  // An end offset that would send the cursor back, or out of the frame, is damage.
  if (end < static_cast<int64_t>(FPos) || end > static_cast<int64_t>(FLimit)) {
    throw ETreeCollectionError(host::SInvalidPropertyValue);
  }
  FPos = static_cast<std::size_t>(end);
}

void TObjectReader::KeepProperty(host::TPersistent* Object, int64_t BodyStart) {
  auto* node = host::As<TTreeCollection>(Object);
  if (node == nullptr) return SkipProperty(BodyStart);  // only tree nodes keep records
  const std::string_view name = ReadStringView();
  const int64_t end = BodyStart + ReadInt32();
  if (end < static_cast<int64_t>(FPos) || end > static_cast<int64_t>(FLimit)) {
    throw ETreeCollectionError(host::SInvalidPropertyValue);
  }
  const std::string_view value(reinterpret_cast<const char*>(FData + FPos),
                               static_cast<std::size_t>(end) - FPos);
  node->MakeKeptData().Records.push_back(TKeptRecord{std::string(name), std::string(value)});
  FPos = static_cast<std::size_t>(end);
}

void TObjectReader::ReadProperty(host::TPersistent* Object, host::PPropInfo Prop, bool OldMethod) {
  if (!Prop->HasWriter()) throw host::EReadError(host::SReadOnlyProperty);
  if (!OldMethod) {
    ReadStringView();
    ReadInt32();  // the end offset serves only the skip step
  }
  ReadValue(Object, Prop);
}

void TObjectReader::ReadValue(host::TPersistent* Object, host::PPropInfo Prop) {
  const host::TPropAccessor& access = *Prop->Access;
  const host::PTypeInfo type = Prop->PropType;
  switch (type->Kind) {
    case host::tkInteger:
    case host::tkEnumeration: {
      const host::TOrdType ord = type->Data->OrdType;
      const std::size_t width = OrdinalWidth(ord);
      Need(width);
      const auto bits =
          static_cast<uint32_t>(host::LoadLEBytes(FData + FPos, static_cast<int>(width)));
      FPos += width;
      int32_t value = static_cast<int32_t>(bits);
      if (ord == host::otSByte) value = static_cast<int8_t>(bits);
      if (ord == host::otSWord) value = static_cast<int16_t>(bits);
      return access.SetOrd(Object, value);
    }
    case host::tkChar:
      return access.SetOrd(Object, ReadByte());
    case host::tkFloat: {
      Need(kExtendedSize);
      const long double value = DecodeExtended(FData + FPos);
      FPos += kExtendedSize;
      return access.SetFloat(Object, value);
    }
    case host::tkString:
    case host::tkLString:
      return access.SetStr(Object, ReadStringView());
    case host::tkSet:
      return ReadSet(Object, Prop);
    case host::tkClass:
      return ReadObjectValue(Object, Prop);
    default:
      throw host::Exception(host::Format(SUnknownPropertyType, {type->Name}));
  }
}

void TObjectReader::ReadSet(host::TPersistent* Object, host::PPropInfo Prop) {
  const host::PTypeInfo element = Prop->PropType->Data->CompType;
  uint32_t bits = 0;
  try {
    if (ReadByte() != vaSet) RaiseInvalidValue();
    for (std::string_view member = ReadStringView(); !member.empty(); member = ReadStringView()) {
      const int32_t ordinal = host::GetEnumValue(element, member);
      if (ordinal >= 0 && ordinal < 32) bits |= uint32_t{1} << ordinal;  // unknown names drop
    }
  } catch (...) {
    // Drop the member names up to the end mark; a failure there replaces the first.
    while (!ReadStringView().empty()) {
    }
    throw;
  }
  Prop->Access->SetOrd(Object, static_cast<int32_t>(bits));
}

void TObjectReader::ReadObjectValue(host::TPersistent* Object, host::PPropInfo Prop) {
  Need(1);
  const uint8_t tag = FData[FPos];
  if (tag == vaNil) {
    ++FPos;
    return Prop->Access->SetObject(Object, nullptr);
  }
  if (tag != vaTrue && tag != vaCollection) RaiseInvalidValue();
  ++FPos;
  // The value is read into the object the property holds now; the reference stays.
  host::TObject* held = Prop->Access->GetObject(Object);
  TNestingGuard nesting(FNesting);
  if (tag == vaCollection) {
    auto* collection = host::As<host::TCollection>(held);
    if (collection == nullptr) RaiseInvalidValue();
    return ReadCollection(collection);
  }
  auto* persistent = host::As<host::TPersistent>(held);
  if (persistent == nullptr) RaiseInvalidValue();
  ReadObject(persistent);
}

// ---------------------------------------------------------------------------------------------
// List bodies

void TObjectReader::ReadCollection(host::TCollection* Collection) {
  const int32_t count = ReadInt32();
  host::InBatch(*Collection, [&] {
    Collection->Clear();
    for (int32_t i = 0; i < count; ++i) ReadObject(Collection->Add());
  });
}

void TObjectReader::ReadStrings(host::TStrings* Strings) {
  const int32_t count = ReadInt32();
  host::InBatch(*Strings, [&] {
    Strings->Clear();
    for (int32_t i = 0; i < count; ++i) Strings->Add(ReadStringView());
  });
}

void TObjectReader::ReadTreeCollection(TTreeCollection* Node) {
  ReadChildren(Node);
}

bool TObjectReader::IsLastClassName(std::string_view Name) const noexcept {
  const std::size_t n = Name.size();
  if (FLastClass == nullptr || n != FLastClassName.size()) return false;
  if (n < 8 || n > 16) return n == 0 || std::memcmp(Name.data(), FLastClassName.data(), n) == 0;
  uint64_t head;
  uint64_t tail;
  std::memcpy(&head, Name.data(), 8);
  std::memcpy(&tail, Name.data() + n - 8, 8);
  return head == FLastClassHead && tail == FLastClassTail;
}

TTreeCollection* TObjectReader::AddChild(TTreeCollection* Parent, std::string_view ClassName) {
  // What `Add` does with an empty caption, with the class of the last name remembered.
  if (!IsLastClassName(ClassName)) {
    const TTreeCollectionClass found(host::GetClass(ClassName));
    if (!found.CanCreate() && !FKeep) RaiseClassNotFound(Parent, ClassName);
    FLastClassName = ClassName;
    FLastClass = found.CanCreate() ? found.Class() : TGenericNode::StaticClass();
    if (ClassName.size() >= 8 && ClassName.size() <= 16) {
      std::memcpy(&FLastClassHead, ClassName.data(), 8);
      std::memcpy(&FLastClassTail, ClassName.data() + ClassName.size() - 8, 8);
    }
  }
  TTreeCollection* child = TTreeCollectionClass(FLastClass).Create(Parent);
  if (FLastClass == TGenericNode::StaticClass()) {
    detail::TKeptData& kept = child->MakeKeptData();
    kept.ClassName = FLastClassName;
    kept.Generic = true;
  }
  if (Assigned(Parent->GetOnChange())) child->SetonChange(Parent->GetOnChange());
  return child;
}

// Reads the tree list body of `Node` and the subtrees of its children in pre-order. Each node
// whose list body is being read has a frame on the stack and an open batch; its children's
// records are read in the frame's bounds, and a failure closes every open batch, innermost
// first.
void TObjectReader::ReadChildren(TTreeCollection* Node) {
  host::TBlockStack<TFrame> stack;
  host::TBatchStack<TTreeCollection, host::TBlockStack<TTreeCollection*>> batches;
  const auto open = [&](TTreeCollection* N, std::size_t End) {
    const int32_t count = ReadInt32();
    batches.Open(N);
    stack.push_back({N, count, End});
    if (count > 0) {
      N->Clear();
      // Room for the children at once, as many as the frame's bytes can hold.
      const std::size_t fit = (End - FPos) / kMinChildBytes;
      TNodeInternals::ReserveChildren(
          *N, static_cast<int32_t>(std::min<std::size_t>(static_cast<std::size_t>(count), fit)));
    }
  };
  const std::size_t savedLimit = FLimit;
  const TPooledNodes pooled;  // the children come in bulk
  try {
    open(Node, FLimit);
    while (!stack.empty()) {
      TFrame& top = stack.back();
      FLimit = top.End;
      if (top.Remaining <= 0) {
        // Whatever a child's body held after its own children is dropped; the body of the
        // node the walk began with is its caller's to finish.
        if (stack.size() > 1) FPos = top.End;
        stack.pop_back();
        batches.CloseInnermost();
        continue;
      }
      --top.Remaining;
      const std::string_view name = ReadStringView().substr(0, 255);
      TTreeCollection* child = AddChild(top.Node, name);
      const int32_t length = ReadInt32();
      if (length <= 0) continue;
      const std::size_t end = EnterFrame(length);
      FLimit = end;
      MergeProperties(child, PlanOf(FLastClass), static_cast<int64_t>(FPos));
      if (FLimit - FPos >= 4 && static_cast<int32_t>(host::LoadLE32(FData + FPos)) <= 0) {
        // A leaf: its batch opens and closes with nothing between, as its frame would have.
        host::InBatch(*child, [&] { FPos = end; });
        continue;
      }
      open(child, end);
    }
  } catch (...) {
    batches.CloseAllAfterError();
    FLimit = savedLimit;
    throw;
  }
  FLimit = savedLimit;
}

}  // namespace Treecoll::detail
