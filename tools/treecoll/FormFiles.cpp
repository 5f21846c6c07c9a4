//===- tools/treecoll/FormFiles.cpp - Form files: trees stored in components ---===//
#include "tools/treecoll/FormFiles.h"

#include <ostream>
#include <sstream>
#include <stdexcept>

#include "host/Classes.h"
#include "host/classes/Filer.h"
#include "host/classes/ObjectText.h"
#include "text/JsonFormParts.h"
#include "tools/treecoll/Commands.h"
#include "tools/treecoll/DialectOption.h"
#include "treecoll/JsonForm.h"

namespace treecoll {

namespace {

bool IsResource(std::string_view Content) {
  // The explicit length 3 matters because the literal ends in a zero byte: a view built from the
  // bare literal would stop at two characters and never equal the three taken from the content.
  return Content.size() >= 3 && Content.substr(0, 3) == std::string_view("\xFF\x0A\x00", 3);
}

void Fill(host::TMemoryStream& Stream, std::string_view Content) {
  Stream.WriteBuffer(Content.data(), static_cast<int64_t>(Content.size()));
  // Writing leaves the position at the end, so without this step a reader of the stream would
  // start past the content.
  Stream.SetPosition(0);
}

std::string ContentOf(host::TMemoryStream& Stream) {
  return Stream.DataString();
}

}  // namespace

bool IsFormBinary(std::string_view Content) {
  // On content shorter than four bytes substr gives what there is, which then compares unequal, so
  // empty input is simply no form.
  return Content.substr(0, 4) == "TPF0" || IsResource(Content);
}

bool IsFormJson(std::string_view Content) {
  if (!Treecoll::LooksLikeTreeJson(Content)) return false;
  const size_t quote = Content.find('"');
  // The six characters include the closing quote, so a longer key such as "forms" does not match.
  return Content.substr(quote, 6) == "\"form\"";
}

bool IsFormText(std::string_view Content) {
  const size_t first = Content.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  const std::string_view rest = Content.substr(first);
  for (std::string_view word : {"object", "inherited", "inline"}) {
    // The word must be followed by a space or tab, so "objects" is refused; the size test also
    // keeps the index inside the text.
    if (rest.size() > word.size() && (rest[word.size()] == ' ' || rest[word.size()] == '\t')) {
      bool same = true;
      // Setting bit 0x20 folds ASCII capitals to small letters: 'O' is 0x4F and becomes 0x6F, 'o',
      // so "Object" is accepted too.
      for (size_t i = 0; i < word.size(); ++i) same = same && (rest[i] | 0x20) == word[i];
      if (same) return true;
    }
  }
  return false;
}

namespace {

// A form's bare image, and where it begins in the file (after a resource header).
struct TImage {
  std::string Bytes;
  // Stays 0 for JSON and text input, whose image is built in memory. WalkForm adds it to the
  // offset it reports, so that the number counts from the start of the file.
  size_t Start = 0;
};

/// The bare image of a form in any of its forms; host errors as `std::runtime_error`.
TImage ImageOf(std::string_view Content) {
  try {
    host::TMemoryStream in;
    Fill(in, Content);
    if (IsFormJson(Content)) return {Treecoll::JsonToFormImage(Content), 0};
    if (IsFormText(Content)) {
      host::TMemoryStream out;
      host::ObjectTextToBinary(&in, &out, FormDialect());
      return {ContentOf(out), 0};
    }
    // Reading the header moves the stream to the image behind it; with no header the position is
    // still 0 and the whole content is the image. The signature is not checked here but when
    // WalkForm reads it.
    if (IsResource(Content)) in.ReadResHeader();
    const auto start = static_cast<size_t>(in.GetPosition());
    return {std::string(Content.substr(start)), start};
  } catch (const host::Exception& e) {
    // TreeStreamOf and ViewInput catch std::runtime_error to add the file's name, so host errors
    // are turned into that type.
    throw std::runtime_error(e.Message());
  }
}

bool IsItems(const std::string& PropName) {
  const size_t dot = PropName.rfind('.');
  // Compares the part after the last dot, so a nested property "Data.items" counts as well as
  // plain "items". The case must match.
  return PropName.substr(dot == std::string::npos ? 0 : dot + 1) == "items";
}

// Every "items" property of the image, which must end exactly where the form's root component
// ends: bytes after it would be lost by every reader, so a form with any is refused.
std::vector<TFormTree> WalkForm(const TImage& Image) {
  const std::string& image = Image.Bytes;
  std::vector<TFormTree> trees;
  try {
    host::TMemoryStream stream;
    Fill(stream, image);
    host::TReader reader(&stream, 4096);
    reader.SetDialect(FormDialect());
    reader.ReadSignature();
    // The open components, each with its name and whether its properties are behind it.
    struct TOpen {
      std::string Path;
      bool InChildren;
    };
    // A component is stored as prefix, class name and name, then a list of properties and a list
    // of children, each closed by an end mark. The first mark met at a level therefore switches it
    // to children and the second closes it; the walk is over when the root is popped.
    std::vector<TOpen> open;
    auto openComponent = [&] {
      if (open.size() >= static_cast<size_t>(host::MaxFilerNesting)) {
        throw std::runtime_error("components nested too deeply");
      }
      host::TFilerFlags flags = 0;
      int32_t position = 0;
      // The prefix has to be consumed to reach the class name; its two values are not used.
      reader.ReadPrefix(flags, position);
      const std::string className = reader.ReadStr();
      const std::string name = reader.ReadStr();
      // An unnamed component goes by its class name, so a nameless TPanel in Form1 gets the path
      // "Form1.TPanel".
      std::string path = open.empty() ? "" : open.back().Path + ".";
      open.push_back({path + (name.empty() ? className : name), false});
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
        if (IsItems(prop) && reader.NextValue() == host::vaBinary) {
          // Taken before ReadBinary moves the reader, so the offset is that of the value's tag, as
          // FormToJson needs it. An "items" property of another kind is skipped below like any
          // other value.
          const auto at = static_cast<size_t>(reader.Position());
          const std::vector<uint8_t> bytes = reader.ReadBinary();
          trees.push_back(
              {open.back().Path + "." + prop, std::string(bytes.begin(), bytes.end()), at});
        } else {
          reader.SkipValue();
        }
      }
    }
    const auto end = static_cast<size_t>(reader.Position());
    // With a header of 20 bytes and an image of 100 whose root ends at 90, the message names
    // offset 110 and 10 bytes after it.
    if (end != image.size()) {
      throw std::runtime_error("the form ends at offset " + std::to_string(Image.Start + end) +
                               ", before the end of the file: " +
                               std::to_string(image.size() - end) + " bytes after it");
    }
  } catch (const host::Exception& e) {
    throw std::runtime_error(e.Message());
  }
  return trees;
}

}  // namespace

std::vector<TFormTree> FormTrees(std::string_view Content) {
  return WalkForm(ImageOf(Content));
}

namespace {

// "Form1.Sample.items" answers to itself, to "Form1.Sample" and to "Sample".
bool AnswersTo(const std::string& Path, std::string_view Name) {
  // For a tree of the root itself, "Form1.items", the owner is "Form1" and has no dot left, so the
  // comparison with the whole owner is what finds it.
  const std::string_view owner = std::string_view(Path).substr(0, Path.rfind('.'));
  const size_t dot = owner.rfind('.');
  return Name == Path || Name == owner ||
         (dot != std::string_view::npos && Name == owner.substr(dot + 1));
}

std::string TreeList(const std::vector<TFormTree>& Trees) {
  std::string list;
  for (const TFormTree& tree : Trees) list += (list.empty() ? "" : ", ") + tree.Path;
  return list;
}

}  // namespace

std::string FormTreeStream(std::string_view Content) {
  std::vector<TFormTree> trees = FormTrees(Content);
  if (trees.empty()) throw std::runtime_error("the form holds no tree");
  if (trees.size() > 1) {
    throw std::runtime_error("the form holds " + std::to_string(trees.size()) + " trees (" +
                             TreeList(trees) + "); choose one with --tree NAME");
  }
  return std::move(trees.front().Stream);
}

std::string FormTreeStream(std::string_view Content, std::string_view Name) {
  std::vector<TFormTree> trees = FormTrees(Content);
  std::vector<TFormTree*> found;
  // Taken by reference because the pointers kept in `found` must point into `trees`, which may not
  // change size while they are in use.
  for (TFormTree& tree : trees) {
    if (AnswersTo(tree.Path, Name)) found.push_back(&tree);
  }
  // Components of the same name under different parents make the short name ambiguous, which is an
  // error; the longer path can still tell them apart.
  if (found.size() == 1) return std::move(found.front()->Stream);
  throw std::runtime_error(std::string(found.empty() ? "no tree" : "more than one tree") +
                           " of the form is named " + std::string(Name) + "; it holds " +
                           (trees.empty() ? std::string("none") : TreeList(trees)));
}

size_t ShowForm(std::string_view Content, std::ostream& Out, const TViewOptions& Options) {
  // The outline is collected first, so an exception from a later tree leaves nothing half written
  // to Out. DumpForm writes straight to Out, and its earlier lines remain in that case.
  std::ostringstream outline;
  size_t after = 0;
  for (const TFormTree& tree : FormTrees(Content)) {
    outline << tree.Path << ":\n";
    after += ShowTreeStream(tree.Stream, outline, Options);
  }
  Out << outline.str();
  return after;
}

size_t DumpForm(std::string_view Content, std::ostream& Out, const TViewOptions& Options) {
  size_t after = 0;
  for (const TFormTree& tree : FormTrees(Content)) {
    Out << tree.Path << ":\n";
    after += DumpTreeStream(tree.Stream, Out, Options);
  }
  return after;
}

std::string FormToBinary(std::string_view Content) {
  TImage image = ImageOf(Content);
  // Called for its checks alone: a damaged form or one with bytes after its end throws here
  // instead of being converted.
  WalkForm(image);
  return std::move(image.Bytes);
}

std::string FormToText(std::string_view Content) {
  const TImage image = ImageOf(Content);
  WalkForm(image);
  try {
    host::TMemoryStream in;
    Fill(in, image.Bytes);
    host::TMemoryStream out;
    host::ObjectBinaryToText(&in, &out, FormDialect());
    return ContentOf(out);
  } catch (const host::Exception& e) {
    throw std::runtime_error(e.Message());
  }
}

// The bytes between the trees as hex parts, each tree as a part of its own; a tree that does
// not read without its classes stays among the bytes.
std::string FormToJson(std::string_view Content) {
  const std::string image = ImageOf(Content).Bytes;
  std::string out = "{\n  \"form\": [";
  bool first = true;
  // The separator goes before each part, so the last one is not followed by a comma.
  const auto part = [&](const std::string& Text) {
    out += first ? "\n    " : ",\n    ";
    first = false;
    out += Text;
  };
  size_t at = 0;
  // The trees are found in the bare image, not in Content, so that their offsets index the same
  // bytes that are cut up below.
  for (const TFormTree& tree : FormTrees(image)) {
    const size_t lengthAt = tree.Offset + 1;  // after the tag of the binary value
    std::string json;
    try {
      json = Treecoll::TreeStreamToJson(tree.Stream);
    } catch (const Treecoll::ETreeCollectionError&) {
      // `at` has not moved and no part was added, so this tree's bytes fall into the next hex
      // part.
      continue;
    }
    json.pop_back();  // its final line break
    // The hex runs up to and including the tag; the 4-byte length goes into neither part. For a
    // tree of 200 bytes at offset 50, the first part holds bytes 0 to 50 and `at` becomes 51 + 4 +
    // 200 = 255.
    part("{\"bytes\": \"" + Treecoll::jsonform::HexOf(image.substr(at, lengthAt - at)) + "\"}");
    part("{\"path\": \"" + tree.Path + "\", \"tree\": " + json + "}");
    at = lengthAt + 4 + tree.Stream.size();
  }
  // What follows the last converted tree; if none was converted, this single part holds the whole
  // image.
  part("{\"bytes\": \"" + Treecoll::jsonform::HexOf(image.substr(at)) + "\"}");
  return out + "\n  ]\n}\n";
}

}  // namespace treecoll
