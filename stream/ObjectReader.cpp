//===- stream/ObjectReader.cpp - Reading objects, properties and list bodies -===//
#include <algorithm>
#include <cstring>
#include <limits>

#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/Batch.h"
#include "host/classes/ByteOrder.h"
#include "host/system/BlockPool.h"
#include "host/system/LargeBlocks.h"
#include "stream/ExtendedFloat.h"
#include "stream/ObjectIO.h"
#include "tree/NodeInternals.h"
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

std::string_view TObjectReader::ReadOtherStringView() {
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
  } else if (Step.Caption) {
    // What the accessor would call, without the calls between.
    TNodeInternals::TakeCaption(*static_cast<TTreeCollection*>(Object), ReadStringView());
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
  if (FKeep) {
    if (auto* node = host::As<TTreeCollection>(Object); node && node->KeptData()) {
      node->KeptData()->Records.clear();  // read afresh
    }
  }
  bool sawName = false;
  const std::size_t done = ReadRecordsInPlace(Object, Plan, BodyStart, sawName);
  if (done != kMergeDone) MergeFrom(Object, Plan, BodyStart, done, sawName);
}

// The common case first: the records of always stored properties in their places, each known
// by one comparison of its name bytes.
inline std::size_t TObjectReader::ReadRecordsInPlace(host::TPersistent* Object,
                                                     const TReadPlan& Plan, int64_t BodyStart,
                                                     bool& SawName) {
  const TReadPlan::TStep* const steps = Plan.Steps.data();
  const std::size_t count = Plan.Steps.size();
  std::size_t i = 0;
  std::size_t recordStart = FPos;
  try {
    for (; i < count && AtRecordOf(steps[i]); ++i) {
      recordStart = FPos;
      if (!ReadInPlace(Object, steps[i], BodyStart, SawName)) return kMergeDone;
    }
  } catch (...) {
    RaisePropertyError(Object, steps[i].Prop, recordStart);
  }
  return i;
}

void TObjectReader::MergeFrom(host::TPersistent* Object, const TReadPlan& Plan, int64_t BodyStart,
                              std::size_t First, bool SawName) {
  const std::vector<TReadPlan::TStep>& props = Plan.Steps;
  bool oldMethod = false;
  bool sawName = SawName;
  std::string_view name;
  std::size_t i = First;
  while (i < props.size()) {
    const TReadPlan::TStep& step = props[i];
    const host::PPropInfo prop = step.Prop;
    const std::size_t passStart = FPos;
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

// As `MergeProperties` for a node made just now, which has no kept records to drop; the
// general merge runs only when a record is missing from its place or one follows the last.
inline void TObjectReader::ReadChildProperties(TTreeCollection* Child, const TReadPlan& Plan) {
  const auto bodyStart = static_cast<int64_t>(FPos);
  bool sawName = false;
  const std::size_t done = ReadRecordsInPlace(Child, Plan, bodyStart, sawName);
  if (done == kMergeDone) return;
  if (done == Plan.Steps.size() && (FPos >= FLimit || FData[FPos] != vaString)) return;
  MergeFrom(Child, Plan, bodyStart, done, sawName);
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
    const TValueForm form = ValueFormOf(prop->PropType->Kind);
    step.Long = form == TValueForm::Ordinal && OrdinalWidth(prop->PropType->Data->OrdType) == 4;
    step.Text = form == TValueForm::String;
    step.Caption = step.Text && prop->Access->WritesThrough(&TTreeCollection::SetCaption);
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
  switch (ValueFormOf(type->Kind)) {
    case TValueForm::Ordinal: {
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
    case TValueForm::Char:
      return access.SetOrd(Object, ReadByte());
    case TValueForm::Float: {
      Need(kExtendedSize);
      const long double value = DecodeExtended(FData + FPos);
      FPos += kExtendedSize;
      return access.SetFloat(Object, value);
    }
    case TValueForm::String:
      return access.SetStr(Object, ReadStringView());
    case TValueForm::Set:
      return ReadSet(Object, Prop);
    case TValueForm::Object:
      return ReadObjectValue(Object, Prop);
    case TValueForm::None:
      break;
  }
  RaiseUnknownPropertyType(type);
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

bool TObjectReader::SkipLastClassName() noexcept {
  const std::size_t n = FLastClassRecordSize;
  if (n == 0 || FLimit - FPos < n) return false;
  uint64_t head;
  uint64_t tail;
  std::memcpy(&head, FData + FPos, 8);
  std::memcpy(&tail, FData + FPos + n - 8, 8);
  if (head != FLastClassHead || tail != FLastClassTail) return false;
  FPos += n;
  return true;
}

void TObjectReader::RememberClass(TTreeCollection* Parent, std::string_view ClassName) {
  if (FLastClass != nullptr && ClassName == FLastClassName) return;
  const TTreeCollectionClass found(host::GetClass(ClassName));
  if (!found.CanCreate() && !FKeep) RaiseClassNotFound(Parent, ClassName);
  FLastClassName = ClassName;
  FLastClass = found.CanCreate() ? found.Class() : TGenericNode::StaticClass();
  FLastGeneric = FLastClass == TGenericNode::StaticClass();
  const std::string record = NameRecordOf(ClassName);
  FLastClassRecordSize = record.size() >= 8 && record.size() <= 16 ? record.size() : 0;
  if (FLastClassRecordSize != 0) {
    std::memcpy(&FLastClassHead, record.data(), 8);
    std::memcpy(&FLastClassTail, record.data() + record.size() - 8, 8);
  }
}

TTreeCollection* TObjectReader::AddChild(TTreeCollection* Parent) {
  // What `Add` does with an empty caption, with the class of the last name remembered.
  if (!SkipLastClassName()) RememberClass(Parent, ReadStringView().substr(0, 255));
  // The class was found able to create nodes when it was remembered.
  auto* child = static_cast<TTreeCollection*>(FLastClass->Factory(Parent));
  if (FLastGeneric) {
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
  const host::TPooledBlocks pooled;  // the children come in bulk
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
      TTreeCollection* child = AddChild(top.Node);
      const int32_t length = ReadInt32();
      if (length <= 0) continue;
      const std::size_t end = EnterFrame(length);
      FLimit = end;
      ReadChildProperties(child, PlanOf(FLastClass));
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
