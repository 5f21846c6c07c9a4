//===- tools/treecoll/FormFiles.cpp - Form files: trees stored in components ---===//
#include "tools/treecoll/FormFiles.h"

#include <ostream>
#include <stdexcept>

#include "host/Classes.h"
#include "host/classes/Filer.h"
#include "host/classes/ObjectText.h"
#include "text/JsonFormParts.h"
#include "tools/treecoll/Commands.h"
#include "treecoll/JsonForm.h"

namespace treecoll {

namespace {

bool isResource(std::string_view Content) {
  return Content.size() >= 3 && Content.substr(0, 3) == std::string_view("\xFF\x0A\x00", 3);
}

void fill(host::TMemoryStream& Stream, std::string_view Content) {
  Stream.WriteBuffer(Content.data(), static_cast<int64_t>(Content.size()));
  Stream.SetPosition(0);
}

std::string contentOf(host::TMemoryStream& Stream) {
  return {reinterpret_cast<const char*>(Stream.Memory()), static_cast<size_t>(Stream.GetSize())};
}

/// The bare image of a form in any of its forms; host errors as `std::runtime_error`.
std::string imageOf(std::string_view Content) {
  try {
    host::TMemoryStream in;
    fill(in, Content);
    if (isFormJson(Content)) return Treecoll::JsonToFormImage(Content);
    if (isFormText(Content)) {
      host::TMemoryStream out;
      host::ObjectTextToBinary(&in, &out);
      return contentOf(out);
    }
    if (isResource(Content)) in.ReadResHeader();
    return std::string(Content.substr(static_cast<size_t>(in.GetPosition())));
  } catch (const host::Exception& e) {
    throw std::runtime_error(e.Message());
  }
}

bool isItems(const std::string& PropName) {
  const size_t dot = PropName.rfind('.');
  return PropName.substr(dot == std::string::npos ? 0 : dot + 1) == "items";
}

}  // namespace

bool isFormBinary(std::string_view Content) {
  return Content.substr(0, 4) == "TPF0" || isResource(Content);
}

bool isFormJson(std::string_view Content) {
  if (!Treecoll::LooksLikeTreeJson(Content)) return false;
  const size_t quote = Content.find('"');
  return Content.substr(quote, 6) == "\"form\"";
}

bool isFormText(std::string_view Content) {
  const size_t first = Content.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  const std::string_view rest = Content.substr(first);
  for (std::string_view word : {"object", "inherited", "inline"}) {
    if (rest.size() > word.size() && (rest[word.size()] == ' ' || rest[word.size()] == '\t')) {
      bool same = true;
      for (size_t i = 0; i < word.size(); ++i) same = same && (rest[i] | 0x20) == word[i];
      if (same) return true;
    }
  }
  return false;
}

std::vector<TFormTree> formTrees(std::string_view Content) {
  const std::string image = imageOf(Content);
  std::vector<TFormTree> trees;
  try {
    host::TMemoryStream stream;
    fill(stream, image);
    host::TReader reader(&stream, 4096);
    reader.ReadSignature();
    // The open components, each with its name and whether its properties are behind it.
    struct TOpen {
      std::string Path;
      bool InChildren;
    };
    std::vector<TOpen> open;
    auto openComponent = [&] {
      if (open.size() >= static_cast<size_t>(host::MaxFilerNesting)) {
        throw std::runtime_error("components nested too deeply");
      }
      host::TFilerFlags flags = 0;
      int32_t position = 0;
      reader.ReadPrefix(flags, position);
      const std::string class_name = reader.ReadStr();
      const std::string name = reader.ReadStr();
      std::string path = open.empty() ? "" : open.back().Path + ".";
      open.push_back({path + (name.empty() ? class_name : name), false});
    };
    openComponent();
    while (!open.empty()) {
      if (reader.EndOfList()) {
        reader.ReadListEnd();
        if (open.back().InChildren) {
          open.pop_back();
        } else {
          open.back().InChildren = true;
        }
      } else if (open.back().InChildren) {
        openComponent();
      } else {
        const std::string prop = reader.ReadStr();
        if (isItems(prop) && reader.NextValue() == host::vaBinary) {
          const auto at = static_cast<size_t>(reader.Position());
          const std::vector<uint8_t> bytes = reader.ReadBinary();
          trees.push_back(
              {open.back().Path + "." + prop, std::string(bytes.begin(), bytes.end()), at});
        } else {
          reader.SkipValue();
        }
      }
    }
  } catch (const host::Exception& e) {
    throw std::runtime_error(e.Message());
  }
  return trees;
}

std::string formTreeStream(std::string_view Content) {
  std::vector<TFormTree> trees = formTrees(Content);
  if (trees.size() != 1) {
    throw std::runtime_error("the form holds " + std::to_string(trees.size()) +
                             " trees; convert takes a form with exactly one");
  }
  return std::move(trees.front().Stream);
}

void showForm(std::string_view Content, std::ostream& Out) {
  for (const TFormTree& tree : formTrees(Content)) {
    Out << tree.Path << ":\n";
    showTreeStream(tree.Stream, Out);
  }
}

void dumpForm(std::string_view Content, std::ostream& Out) {
  for (const TFormTree& tree : formTrees(Content)) {
    Out << tree.Path << ":\n";
    dumpTreeStream(tree.Stream, Out);
  }
}

std::string formToBinary(std::string_view Content) {
  return imageOf(Content);
}

std::string formToText(std::string_view Content) {
  const std::string image = imageOf(Content);
  try {
    host::TMemoryStream in;
    fill(in, image);
    host::TMemoryStream out;
    host::ObjectBinaryToText(&in, &out);
    return contentOf(out);
  } catch (const host::Exception& e) {
    throw std::runtime_error(e.Message());
  }
}

// The bytes between the trees as hex parts, each tree as a part of its own; a tree that does
// not read without its classes stays among the bytes.
std::string formToJson(std::string_view Content) {
  const std::string image = imageOf(Content);
  std::string out = "{\n  \"form\": [";
  bool first = true;
  const auto part = [&](const std::string& Text) {
    out += first ? "\n    " : ",\n    ";
    first = false;
    out += Text;
  };
  size_t at = 0;
  for (const TFormTree& tree : formTrees(image)) {
    const size_t lengthAt = tree.Offset + 1;  // after the tag of the binary value
    std::string json;
    try {
      json = Treecoll::TreeStreamToJson(tree.Stream);
    } catch (const Treecoll::ETreeCollectionError&) {
      continue;
    }
    json.pop_back();  // its final line break
    part("{\"bytes\": \"" + Treecoll::jsonform::hexOf(image.substr(at, lengthAt - at)) + "\"}");
    part("{\"path\": \"" + tree.Path + "\", \"tree\": " + json + "}");
    at = lengthAt + 4 + tree.Stream.size();
  }
  part("{\"bytes\": \"" + Treecoll::jsonform::hexOf(image.substr(at)) + "\"}");
  return out + "\n  ]\n}\n";
}

}  // namespace treecoll
