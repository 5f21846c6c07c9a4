//===- stream/ObjectWriter.cpp - Writing objects, properties and list bodies -===//
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "host/Consts.h"
#include "host/SysUtils.h"
#include "host/classes/ByteOrder.h"
#include "stream/ExtendedFloat.h"
#include "stream/ObjectIO.h"
#include "treecoll/Filer.h"

namespace Treecoll::detail {

// ---------------------------------------------------------------------------------------------
// TObjectWriter

namespace {

// Names and captions are short: up to 16 bytes are copied with two overlapping moves, in
// line, since a call would cost more than the copy.
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline void
CopySmall(uint8_t* To, const void* From, std::size_t Count) noexcept {
  const auto* from = static_cast<const uint8_t*>(From);
  if (Count >= 8 && Count <= 16) {
    std::memcpy(To, from, 8);
    std::memcpy(To + Count - 8, from + Count - 8, 8);
  } else if (Count >= 4 && Count < 8) {
    std::memcpy(To, from, 4);
    std::memcpy(To + Count - 4, from + Count - 4, 4);
  } else if (Count > 16) {
    std::memcpy(To, from, Count);
  } else if (Count != 0) {  // 1 to 3 bytes: first, middle and last
    To[0] = from[0];
    To[Count / 2] = from[Count / 2];
    To[Count - 1] = from[Count - 1];
  }
}

// The bytes of `Text` (`Size` of them): a short string keeps them in the string object itself
// on every common library, and then 16 bytes that end within the object are moved whatever the
// length, which spares the branches on a length that changes from node to node. The room
// takes the bytes past `Size`.
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline void
CopyString(uint8_t* To, const std::string& Text, std::size_t Size) noexcept {
  const char* data = Text.data();
  const std::uintptr_t into =
      reinterpret_cast<std::uintptr_t>(data) - reinterpret_cast<std::uintptr_t>(&Text);
  if (into <= sizeof(std::string) - 16 && Size <= 16) {
    std::memcpy(To, data, 16);
  } else {
    CopySmall(To, data, Size);
  }
}

// The constant bytes before a value, 16 at a time: the plan keeps zeros after its leads and
// the node's room has slack after its bound, so that the last move may overshoot.
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline void
CopyLead(uint8_t* To, const uint8_t* From, std::size_t Count) noexcept {
  std::size_t k = 0;
  do {
    std::memcpy(To + k, From + k, TWritePlan::kLeadSlack);
    k += TWritePlan::kLeadSlack;
  } while (k < Count);
}

// Siblings are asked for this many places ahead: a node takes far less time to write than
// its memory takes to come, and the nodes of a long child list lie apart, among the blocks
// its list left behind as it grew.
constexpr int32_t kPrefetchAhead = 32;

// The cache lines of a node that writing it reads: its first 128 bytes (a node of 96 bytes and
// the fields of its class), which span three lines unless the node starts on a line.
void Prefetch(const TTreeCollection* Node) noexcept {
#if defined(__GNUC__)
  __builtin_prefetch(Node);
  __builtin_prefetch(reinterpret_cast<const char*>(Node) + 64);
  __builtin_prefetch(reinterpret_cast<const char*>(Node) + 127);
#else
  (void)Node;
#endif
}

int32_t ToInt32(int64_t Value) {
  if (Value < 0 || Value > std::numeric_limits<int32_t>::max()) {
    throw host::EWriteError(host::SWriteError);
  }
  return static_cast<int32_t>(Value);
}

}  // namespace

void RaiseUnknownPropertyType(host::PTypeInfo Type) {
  throw host::Exception(host::Format(SUnknownPropertyType, {Type->Name}));
}

void TNestingGuard::RaiseNestingTooDeep() {
  throw ETreeCollectionError(host::SInvalidPropertyValue);
}

bool TakesPart(host::TObject* Object, host::PPropInfo Prop) {
  switch (Prop->Stored) {
    case host::TStoredSpec::Always:
      break;
    case host::TStoredSpec::Never:
      return false;
    case host::TStoredSpec::Test:
      if (!Prop->StoredTest(Object)) return false;
      break;
  }
  return Prop->HasWriter();
}

bool AlwaysStreamed(host::PPropInfo Prop) noexcept {
  return Prop->Stored == host::TStoredSpec::Always && Prop->HasWriter();
}

std::string NameRecordOf(std::string_view Name) {
  std::string record;
  if (Name.empty() || Name.size() > 255) return record;
  record.reserve(2 + Name.size());
  record.push_back(static_cast<char>(vaString));
  record.push_back(static_cast<char>(Name.size()));
  record.append(Name);
  return record;
}

void TObjectWriter::WriteObject(host::TPersistent* Object) {
  const std::size_t lengthAt = FSink.Reserve32();
  auto* node = host::As<TTreeCollection>(Object);
  if (node != nullptr && node->KeptData() != nullptr) {
    WriteWithKept(node, PlanOf(Object), static_cast<int64_t>(FSink.Size()));
  } else {
    WriteProperties(Object, PlanOf(Object), static_cast<int64_t>(FSink.Size()));
  }
  if (auto* collection = host::As<host::TCollection>(Object)) {
    WriteCollection(collection);
  } else if (node != nullptr) {
    return WriteChildren(node, lengthAt);  // patches the length when the subtree is done
  } else if (auto* strings = host::As<host::TStrings>(Object)) {
    WriteStrings(strings);
  }
  PatchLength(lengthAt);
}

void TObjectWriter::WriteCollection(host::TCollection* Collection) {
  const int32_t count = Collection->GetCount();
  FSink.PutInt32(count);
  for (int32_t i = 0; i < count; ++i) WriteObject(Collection->GetItem(i));
}

void TObjectWriter::WriteStrings(host::TStrings* Strings) {
  const int32_t count = Strings->GetCount();
  FSink.PutInt32(count);
  for (int32_t i = 0; i < count; ++i) FSink.PutString(Strings->Get(i));
}

void TObjectWriter::WriteTreeCollection(TTreeCollection* Node) {
  WriteChildren(Node, kNoLength);
}

// Writes the tree list body of `Node` and, in pre-order, the framed objects of its whole
// subtree; a node's frame stays open on the stack until its last descendant is written.
void TObjectWriter::WriteChildren(TTreeCollection* Node, std::size_t LengthAt) {
  TFrameStack stack;
  stack.push_back({Node, 0, Node->GetCount(), LengthAt});
  FSink.PutInt32(stack.back().Count);
  while (CloseDoneFrames(stack)) {
    TFrame& top = stack.back();
    TTreeCollection* child = top.Node->GetItem(top.Next++);
    // A property getter that changed the child list while it was written.
    if (child == nullptr) throw host::EWriteError(host::SWriteError);
    // Nodes lie anywhere in memory; asking early for a sibling to come hides the wait.
    if (TTreeCollection* ahead = top.Node->GetItem(top.Next + kPrefetchAhead - 1)) {
      Prefetch(ahead);
    }
    const TWritePlan& plan = PlanOf(child);
    if (const detail::TKeptData* kept = child->KeptData()) {  // rare: read with kept records
      if (kept->Generic) {
        FSink.PutString(kept->ClassName);
      } else {
        FSink.PutBytes(plan.ClassRecord.data(), plan.ClassRecord.size());
      }
      const std::size_t lengthAt = FSink.Reserve32();
      WriteWithKept(child, plan, static_cast<int64_t>(FSink.Size()));
      stack.push_back({child, 0, child->GetCount(), lengthAt});
      FSink.PutInt32(stack.back().Count);
      continue;
    }
    if (plan.Plain) {
      WritePlainTree(stack, child, plan);
      continue;
    }
    const TFrame frame = WriteNode(child, plan);
    if (frame.Count != 0) stack.push_back(frame);
  }
}

bool TObjectWriter::CloseDoneFrames(TFrameStack& Stack) {
  while (!Stack.empty()) {
    const TFrame& top = Stack.back();
    if (top.Next != top.Count) return true;
    if (top.LengthAt != kNoLength) PatchLength(top.LengthAt);
    Stack.pop_back();
  }
  return false;
}

// Trees are mostly of one class: after a plain node, the next node in pre-order (its first
// child, its next sibling, or the next sibling of a node above) follows at once when it is of
// the same class, without a return to the general step.
void TObjectWriter::WritePlainTree(TFrameStack& Stack, TTreeCollection* Child,
                                   const TWritePlan& Plan) {
  for (;;) {
    const TFrame frame = WritePlainNode(Child, Plan);
    if (frame.Count != 0) Stack.push_back(frame);
    if (!CloseDoneFrames(Stack)) return;
    TFrame& top = Stack.back();
    TTreeCollection* next = top.Node->GetItem(top.Next);
    if (next == nullptr || &typeid(*next) != Plan.Type || next->KeptData() != nullptr) return;
    ++top.Next;
    if (TTreeCollection* ahead = top.Node->GetItem(top.Next + kPrefetchAhead - 1)) {
      Prefetch(ahead);
    }
    Child = next;
  }
}

TObjectWriter::TFrame TObjectWriter::WriteNode(TTreeCollection* Node, const TWritePlan& Plan) {
  // The class name and the body length to patch, in one step.
  const std::size_t record = Plan.ClassRecord.size();
  CopySmall(FSink.Append(record + 4), Plan.ClassRecord.data(), record);
  const std::size_t lengthAt = FSink.Size() - 4;
  WriteProperties(Node, Plan, static_cast<int64_t>(FSink.Size()));
  return PutChildCount(Node, lengthAt);
}

TObjectWriter::TFrame TObjectWriter::PutChildCount(TTreeCollection* Node, std::size_t LengthAt) {
  const int32_t count = Node->GetCount();
  FSink.PutInt32(count);
  if (count == 0) PatchLength(LengthAt);  // a leaf's frame would close at once
  return {Node, 0, count, LengthAt};
}

const TWritePlan& TObjectWriter::FindPlan(host::TPersistent* Object) {
  const std::type_info* type = &typeid(*Object);
  for (const auto& plan : FPlans) {
    if (plan->Type == type) return *(FLastPlan = plan.get());
  }
  const host::TClass cls = Object->ClassType();
  auto plan = std::make_unique<TWritePlan>();
  plan->Type = type;
  TByteSink name;
  name.PutString(cls->Name);
  plan->ClassRecord.assign(reinterpret_cast<const char*>(name.Data()), name.Size());
  for (host::PPropInfo prop : host::GetPropList(host::ClassInfo(cls))) {
    TWritePlan::TStep step{prop, NameRecordOf(prop->Name)};
    step.Always = AlwaysStreamed(prop);
    const host::TTypeKind kind = prop->PropType->Kind;
    if (!step.Name.empty() && ValueFormOf(kind) == TValueForm::Ordinal) {
      step.Form = TWritePlan::TForm::Ordinal;
      step.Width = static_cast<uint8_t>(OrdinalWidth(prop->PropType->Data->OrdType));
    } else if (!step.Name.empty() && kind == host::tkLString) {
      step.Form = TWritePlan::TForm::String;
    }
    plan->Steps.push_back(std::move(step));
  }
  plan->Plain = true;
  for (const TWritePlan::TStep& step : plan->Steps) {
    plan->Plain = plan->Plain && step.Form != TWritePlan::TForm::General && step.Always;
  }
  if (plan->Plain) MakePlainRecords(*plan, Object);
  FPlans.push_back(std::move(plan));
  return *(FLastPlan = FPlans.back().get());
}

void TObjectWriter::MakePlainRecords(TWritePlan& Plan, host::TPersistent* Object) {
  Plan.HeadSize = Plan.ClassRecord.size() + 4;
  Plan.Leads.assign(Plan.ClassRecord.begin(), Plan.ClassRecord.end());
  Plan.Leads.resize(Plan.HeadSize);
  std::vector<std::size_t> leadAt;
  std::size_t valueBound = 0;
  for (const TWritePlan::TStep& step : Plan.Steps) {
    leadAt.push_back(Plan.Records.empty() ? 0 : Plan.Leads.size());
    Plan.Leads.insert(Plan.Leads.end(), step.Name.begin(), step.Name.end());
    Plan.Leads.resize(Plan.Leads.size() + 4);
    TWritePlan::TPlainRecord record;
    record.Access = step.Prop->Access.get();
    record.LeadSize = static_cast<uint16_t>(Plan.Leads.size() - leadAt.back());
    record.Width = step.Form == TWritePlan::TForm::Ordinal ? step.Width : 0;
    // Integers and long strings read from a field are the bytes the accessor would give;
    // an enumeration's field may be wider than its ordinal, so it asks the accessor.
    const host::TTypeKind kind = step.Prop->PropType->Kind;
    if (kind == host::tkInteger || kind == host::tkLString) {
      if (const void* field = record.Access->FieldAddress(Object)) {
        record.Field = static_cast<const char*>(field) -
                       reinterpret_cast<const char*>(static_cast<host::TObject*>(Object));
      }
    }
    valueBound += record.Width != 0 ? 4 : 2 + 255;
    Plan.Records.push_back(record);
  }
  Plan.NodeBound = Plan.Leads.size() + valueBound + 4 + TWritePlan::kLeadSlack;
  Plan.Leads.resize(Plan.Leads.size() + TWritePlan::kLeadSlack);
  for (std::size_t i = 0; i < Plan.Records.size(); ++i) {
    Plan.Records[i].Lead = Plan.Leads.data() + leadAt[i];
  }
}

// The records of a plain node straight into the sink's room: each end offset counts from the
// body start, which lies in the same room, so none can leave the range of a 32-bit offset.
// What the records need is read into locals first: every byte stored may alias the plan.
TObjectWriter::TFrame TObjectWriter::WritePlainNode(TTreeCollection* Node, const TWritePlan& Plan) {
  const std::size_t headSize = Plan.HeadSize;
  uint8_t* const start = FSink.Room(Plan.NodeBound);
  const std::size_t lengthAt = FSink.Size() + headSize - 4;
  uint8_t* const body = start + headSize;
  const auto* object = reinterpret_cast<const char*>(static_cast<host::TObject*>(Node));
  const TWritePlan::TPlainRecord* const first = Plan.Records.data();
  const TWritePlan::TPlainRecord* const last = first + Plan.Records.size();
  const TWritePlan::TPlainRecord* record = first;
  // Where the next lead goes: the first lead holds the head.
  uint8_t* at = start;
  if (record == last) {
    CopyLead(start, Plan.Leads.data(), headSize);
    at = body;
  }
  try {
    for (; record != last; ++record) {
      const std::size_t leadSize = record->LeadSize;
      const std::ptrdiff_t field = record->Field;
      const unsigned width = record->Width;
      CopyLead(at, record->Lead, leadSize);
      uint8_t* value = at + leadSize;
      uint8_t* const endAt = value - 4;
      if (width != 0) {
        uint32_t bits = 0;
        if (field == TWritePlan::kNoField) {
          bits = static_cast<uint32_t>(record->Access->GetOrd(Node));
        } else if (width == 4) {
          std::memcpy(&bits, object + field, 4);
        } else if (width == 2) {
          uint16_t half = 0;
          std::memcpy(&half, object + field, 2);
          bits = half;
        } else {
          bits = static_cast<uint8_t>(object[field]);
        }
        host::StoreLE32(value, bits);
        value += width;
      } else {
        const std::string* text = field == TWritePlan::kNoField
                                      ? record->Access->PeekStr(Node)
                                      : reinterpret_cast<const std::string*>(object + field);
        if (text == nullptr) break;
        const std::size_t size = text->size();
        if (size > 255) break;
        if (size == 0) {
          *value++ = vaNull;
        } else {
          value[0] = vaString;
          value[1] = static_cast<uint8_t>(size);
          CopyString(value + 2, *text, size);
          value += 2 + size;
        }
      }
      host::StoreLE32(endAt, static_cast<uint32_t>(value - body));
      at = value;
    }
  } catch (...) {
    throw ETreeCollectionError(host::SInvalidPropertyValue);
  }
  if (record != last) {
    // A string not held by reference, or longer: this record and the rest go the general
    // way, after the bytes written so far (the head with the first lead).
    FSink.Advance(std::max(static_cast<std::size_t>(at - start), headSize));
    const auto bodyStart = static_cast<int64_t>(lengthAt + 4);
    for (auto i = static_cast<std::size_t>(record - first); i < Plan.Steps.size(); ++i) {
      WriteStep(Node, Plan.Steps[i], bodyStart);
    }
    return PutChildCount(Node, lengthAt);
  }
  const int32_t count = Node->GetCount();
  host::StoreLE32(at, static_cast<uint32_t>(count));
  at += 4;
  // The length as if the node were a leaf, which closes here; a node with children has it
  // patched when its subtree is done. Storing it either way spares a branch that leaves and
  // inner nodes, mixed, would keep mispredicting.
  host::StoreLE32(body - 4, static_cast<uint32_t>(at - body));
  FSink.Advance(static_cast<std::size_t>(at - start));
  return {Node, 0, count, lengthAt};
}

void TObjectWriter::PatchLength(std::size_t LengthAt) {
  FSink.Patch32(LengthAt, ToInt32(static_cast<int64_t>(FSink.Size() - LengthAt - 4)));
}

void TObjectWriter::WriteProperties(host::TPersistent* Object, const TWritePlan& Plan,
                                    int64_t BodyStart) {
  // The merge of writing: every property that takes part gets its name and its value, in
  // name order; the name step always finds the name it wrote.
  for (const TWritePlan::TStep& step : Plan.Steps) WriteStep(Object, step, BodyStart);
}

bool TObjectWriter::WriteStep(host::TPersistent* Object, const TWritePlan::TStep& Step,
                              int64_t BodyStart) {
  const host::PPropInfo prop = Step.Prop;
  try {
    if (!Step.Always && !TakesPart(Object, prop)) return false;
    if (Step.Form != TWritePlan::TForm::General && WriteWholeRecord(Object, Step, BodyStart)) {
      return true;
    }
    if (Step.Name.empty()) {
      FSink.PutString(prop->Name);
    } else {
      FSink.PutBytes(Step.Name.data(), Step.Name.size());
    }
    WriteProperty(Object, prop, BodyStart);
    return true;
  } catch (...) {
    throw ETreeCollectionError(host::SInvalidPropertyValue);
  }
}

void TObjectWriter::WriteWithKept(TTreeCollection* Node, const TWritePlan& Plan,
                                  int64_t BodyStart) {
  const std::vector<TKeptRecord>& kept = Node->KeptData()->Records;
  std::size_t k = 0;
  const auto putKept = [&](const TKeptRecord& Record) {
    FSink.PutString(Record.Name);
    const std::size_t endAt = FSink.Reserve32();
    FSink.PutBytes(Record.Value.data(), Record.Value.size());
    FSink.Patch32(endAt, ToInt32(static_cast<int64_t>(FSink.Size()) - BodyStart));
  };
  for (const TWritePlan::TStep& step : Plan.Steps) {
    while (k < kept.size() && host::CompareStr(kept[k].Name, step.Prop->Name) < 0) {
      putKept(kept[k++]);
    }
    const bool written = WriteStep(Node, step, BodyStart);
    if (k < kept.size() && kept[k].Name == step.Prop->Name) {
      if (!written) putKept(kept[k]);
      ++k;
    }
  }
  while (k < kept.size()) putKept(kept[k++]);
}

// The record of an ordinal property, or of a long string held by reference of up to 255
// bytes, in one piece: its size is known before the first byte, so the end offset needs no
// patching. False, with nothing written, when the string is not held by reference or longer.
bool TObjectWriter::WriteWholeRecord(host::TPersistent* Object, const TWritePlan::TStep& Step,
                                     int64_t BodyStart) {
  const std::string& name = Step.Name;
  const std::size_t h = name.size();
  uint32_t bits = 0;
  std::size_t width = Step.Width;
  const std::string* text = nullptr;
  if (Step.Form == TWritePlan::TForm::Ordinal) {
    bits = static_cast<uint32_t>(Step.Prop->Access->GetOrd(Object));
  } else {
    text = Step.Prop->Access->PeekStr(Object);
    if (text == nullptr || text->size() > 255) return false;
    width = text->empty() ? 1 : 2 + text->size();
  }
  uint8_t* at = FSink.Append(h + 4 + width);
  CopySmall(at, name.data(), h);
  const auto end = static_cast<uint32_t>(ToInt32(static_cast<int64_t>(FSink.Size()) - BodyStart));
  host::StoreLE32(at + h, end);
  uint8_t* value = at + h + 4;
  if (text == nullptr) {
    host::StoreLEBytes(value, bits, static_cast<int>(width));
  } else if (text->empty()) {
    value[0] = vaNull;
  } else {
    value[0] = vaString;
    value[1] = static_cast<uint8_t>(text->size());
    CopySmall(value + 2, text->data(), text->size());
  }
  return true;
}

void TObjectWriter::WriteProperty(host::TPersistent* Object, host::PPropInfo Prop,
                                  int64_t BodyStart) {
  if (!Prop->HasWriter()) return;
  const std::size_t endAt = FSink.Reserve32();
  WriteValue(Object, Prop);
  FSink.Patch32(endAt, ToInt32(static_cast<int64_t>(FSink.Size()) - BodyStart));
}

void TObjectWriter::WriteValue(host::TPersistent* Object, host::PPropInfo Prop) {
  const host::TPropAccessor& access = *Prop->Access;
  const host::PTypeInfo type = Prop->PropType;
  switch (ValueFormOf(type->Kind)) {
    case TValueForm::Ordinal:
      return FSink.PutOrdinal(static_cast<uint32_t>(access.GetOrd(Object)),
                              OrdinalWidth(type->Data->OrdType));
    case TValueForm::Char:
      return FSink.PutByte(static_cast<uint8_t>(access.GetOrd(Object)));
    case TValueForm::Float: {
      uint8_t bytes[kExtendedSize];
      EncodeExtended(access.GetFloat(Object), bytes);
      return FSink.PutBytes(bytes, kExtendedSize);
    }
    case TValueForm::String:
      if (const std::string* held = access.PeekStr(Object)) return FSink.PutString(*held);
      return FSink.PutString(access.GetStr(Object));
    case TValueForm::Set: {
      const auto bits = static_cast<uint32_t>(access.GetOrd(Object));
      const host::PTypeInfo element = type->Data->CompType;
      FSink.PutByte(vaSet);
      for (int32_t k = 0; k < 32; ++k) {
        if ((bits >> k & 1u) == 0) continue;
        // A bit without a member name would end the set early; it is not written.
        const std::string name = host::GetEnumName(element, k);
        if (!name.empty()) FSink.PutString(name);
      }
      return FSink.PutByte(vaNull);
    }
    case TValueForm::Object: {
      host::TObject* held = access.GetObject(Object);
      if (held == nullptr) return FSink.PutByte(vaNil);
      auto* persistent = host::As<host::TPersistent>(held);
      // An object that is not persistent has no value form; refusing it keeps the stream
      // readable.
      if (persistent == nullptr) throw ETreeCollectionError(host::SInvalidPropertyValue);
      TNestingGuard nesting(FNesting);
      if (auto* collection = host::As<host::TCollection>(persistent)) {
        FSink.PutByte(vaCollection);
        return WriteCollection(collection);
      }
      FSink.PutByte(vaTrue);
      return WriteObject(persistent);
    }
    case TValueForm::None:
      break;
  }
  RaiseUnknownPropertyType(type);
}

}  // namespace Treecoll::detail
