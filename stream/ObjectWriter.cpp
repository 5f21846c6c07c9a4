//===- stream/ObjectWriter.cpp - Writing objects, properties and list bodies -===//
#include <limits>

#include "host/Consts.h"
#include "host/SysUtils.h"
#include "stream/ExtendedFloat.h"
#include "stream/ObjectIO.h"
#include "treecoll/Filer.h"

namespace Treecoll::detail {

// ---------------------------------------------------------------------------------------------
// TObjectWriter

namespace {

int32_t ToInt32(int64_t Value) {
  if (Value < 0 || Value > std::numeric_limits<int32_t>::max()) {
    throw host::EWriteError(host::SWriteError);
  }
  return static_cast<int32_t>(Value);
}

}  // namespace

TNestingGuard::TNestingGuard(int& Nesting) : FNesting(Nesting) {
  if (++FNesting > kMaxObjectNesting) {
    --FNesting;
    throw ETreeCollectionError(host::SInvalidPropertyValue);
  }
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

void TObjectWriter::WriteObject(host::TPersistent* Object) {
  const std::size_t lengthAt = FSink.Reserve32();
  WriteProperties(Object, static_cast<int64_t>(FSink.Size()));
  if (auto* collection = host::As<host::TCollection>(Object)) {
    WriteCollection(collection);
  } else if (auto* node = host::As<TTreeCollection>(Object)) {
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
  std::vector<TFrame> stack;
  stack.push_back({Node, 0, Node->GetCount(), LengthAt});
  FSink.PutInt32(stack.back().Count);
  while (!stack.empty()) {
    TFrame& top = stack.back();
    if (top.Next == top.Count) {
      if (top.LengthAt != kNoLength) PatchLength(top.LengthAt);
      stack.pop_back();
      continue;
    }
    TTreeCollection* child = top.Node->GetItem(top.Next++);
    // A property getter that changed the child list while it was written.
    if (child == nullptr) throw host::EWriteError(host::SWriteError);
    WriteClassName(child);
    const std::size_t lengthAt = FSink.Reserve32();
    WriteProperties(child, static_cast<int64_t>(FSink.Size()));
    stack.push_back({child, 0, child->GetCount(), lengthAt});
    FSink.PutInt32(stack.back().Count);
  }
}

void TObjectWriter::WriteClassName(host::TObject* Object) {
  const host::TClass cls = Object->ClassType();
  if (cls != FNameClass) {
    FNameClass = cls;
    FClassName = cls->Name;
  }
  FSink.PutString(FClassName);
}

void TObjectWriter::PatchLength(std::size_t LengthAt) {
  FSink.Patch32(LengthAt, ToInt32(static_cast<int64_t>(FSink.Size() - LengthAt - 4)));
}

void TObjectWriter::WriteProperties(host::TPersistent* Object, int64_t BodyStart) {
  // The merge of writing: every property that takes part gets its name and its value, in
  // name order; the name step always finds the name it wrote.
  for (host::PPropInfo prop : FProps.Get(Object)) {
    try {
      if (!prop->AlwaysStreamed() && !TakesPart(Object, prop)) continue;
      if (prop->NameRecord.empty()) {
        FSink.PutString(prop->Name);
      } else {
        FSink.PutBytes(prop->NameRecord.data(), prop->NameRecord.size());
      }
      WriteProperty(Object, prop, BodyStart);
    } catch (...) {
      throw ETreeCollectionError(host::SInvalidPropertyValue);
    }
  }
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
  switch (type->Kind) {
    case host::tkInteger:
    case host::tkEnumeration: {
      const host::TOrdType ord = type->Data->OrdType;
      const std::size_t width = ord <= host::otUByte ? 1 : ord <= host::otUWord ? 2 : 4;
      return FSink.PutOrdinal(static_cast<uint32_t>(access.GetOrd(Object)), width);
    }
    case host::tkChar:
      return FSink.PutByte(static_cast<uint8_t>(access.GetOrd(Object)));
    case host::tkFloat: {
      uint8_t bytes[kExtendedSize];
      EncodeExtended(access.GetFloat(Object), bytes);
      return FSink.PutBytes(bytes, kExtendedSize);
    }
    case host::tkString:
    case host::tkLString:
      if (const std::string* held = access.PeekStr(Object)) return FSink.PutString(*held);
      return FSink.PutString(access.GetStr(Object));
    case host::tkSet: {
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
    case host::tkClass: {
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
    default:
      throw host::Exception(host::Format(SUnknownPropertyType, {type->Name}));
  }
}

}  // namespace Treecoll::detail
