//===- component/HostPeerTest.cpp - Our forms against an independent implementation ===//
#include <gtest/gtest.h>

#include <string>

#include "component/HostPeer.h"
#include "component/PeerForm.h"
#include "component/StreamVariants.h"
#include "component/TestComponents.h"
#include "host/Classes.h"
#include "host/TypInfo.h"
#include "host/classes/Filer.h"
#include "host/classes/ObjectText.h"

using namespace host;
using component_test::Contents;
using component_test::Convert;
using component_test::Fill;
using component_test::Fixture;
using component_test::THostPeer;
using component_test::TThing;

namespace {

/// Runs the peer's conversion `Mode` on `Input`; "" after a failure.
std::string PeerConvert(const std::string& Mode, const std::string& Input) {
  THostPeer& peer = THostPeer::Get();
  const std::string program = peer.Program("peer_convert");
  if (program.empty()) return "";
  THostPeer::WriteFile(peer.Path("in"), Input);
  if (!peer.Run(program, Mode + " '" + peer.Path("in") + "' '" + peer.Path("out") + "'")) {
    return "";
  }
  return THostPeer::ReadFile(peer.Path("out"));
}

// peer_values.txt holds every value form both implementations share (the peer writes single,
// currency and date values as extended and knows no collection item order).
TEST(HostPeer, BothTurnTheSameTextIntoTheSameImage) {
  REQUIRE_HOST_PEER();
  const std::string text = Fixture("peer_values.txt");
  const std::string image = Convert(ObjectTextToBinary, text);
  EXPECT_EQ(image, Fixture("peer_values.bin"));
  EXPECT_EQ(PeerConvert("t2b", text), image);
  EXPECT_EQ(PeerConvert("t2r", text), Convert(ObjectTextToResource, text));
}

TEST(HostPeer, EachReadsTheTextTheOtherWrites) {
  REQUIRE_HOST_PEER();
  const std::string image = Fixture("peer_values.bin");
  // The peer's text of our image gives our image back through our reader ...
  EXPECT_EQ(Convert(ObjectTextToBinary, PeerConvert("b2t", image)), image);
  // ... and our text, resource included, gives it back through the peer's.
  EXPECT_EQ(PeerConvert("t2b", Convert(ObjectBinaryToText, image)), image);
  const std::string resource = Convert(ObjectTextToResource, Convert(ObjectBinaryToText, image));
  EXPECT_EQ(Convert(ObjectTextToBinary, PeerConvert("r2t", resource)), image);
}

std::string ConvertIn(TFilerDialect Dialect, void (*Conversion)(TStream*, TStream*, TFilerDialect),
                      const std::string& Input) {
  TMemoryStream in;
  TMemoryStream out;
  Fill(in, Input);
  Conversion(&in, &out, Dialect);
  return Contents(out);
}

// peer_dialect.bin is the peer's image of a component with a wide string, which it writes with
// its own tag 21. Read in its dialect, it converts to text and back; the text and the image
// made of it are those of the peer's own conversion, and the peer reads that image to the
// values it wrote.
TEST(HostPeer, FormsOfThePeersDialectConvertBothWays) {
  constexpr TFilerDialect kPeer = TFilerDialect::FreePascal;
  const std::string theirs = Fixture("peer_dialect.bin");
  const std::string text = ConvertIn(kPeer, ObjectBinaryToText, theirs);
  EXPECT_EQ(text, Fixture("peer_dialect.txt"));
  std::string ours = theirs;
  ours[ours.find('\x15')] = '\x12';  // the same string with the tag both write for it
  EXPECT_EQ(ConvertIn(kPeer, ObjectTextToBinary, text), ours);
  // An unsigned value beyond Int64 has the peer's tag 22; the host's text has no such number.
  const std::string big = "object T\n  Q = 18446744073709551614\nend\n";
  EXPECT_EQ(ConvertIn(kPeer, ObjectTextToBinary, big).substr(9, 9),
            std::string("\x16\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 9));
  EXPECT_EQ(ConvertIn(kPeer, ObjectBinaryToText, ConvertIn(kPeer, ObjectTextToBinary, big)),
            "object T\r\n  Q = 18446744073709551614\r\nend\r\n");
  EXPECT_THROW(Convert(ObjectTextToBinary, big), EParserError);

  REQUIRE_HOST_PEER();
  EXPECT_EQ(PeerConvert("t2b", text), ours);
  THostPeer& peer = THostPeer::Get();
  const std::string program = peer.Program("peer_dialect");
  ASSERT_FALSE(program.empty());
  THostPeer::WriteFile(peer.Path("ours.bin"), ours);
  ASSERT_TRUE(peer.Run(program, "read '" + peer.Path("ours.bin") + "' '" + peer.Path("out") + "'"));
  EXPECT_EQ(THostPeer::ReadFile(peer.Path("out")), Fixture("peer_dialect_read.txt"));
  ASSERT_TRUE(peer.Run(program, "write '" + peer.Path("theirs.bin") + "'"));
  EXPECT_EQ(THostPeer::ReadFile(peer.Path("theirs.bin")), theirs);
}

std::string Image(TComponent* Component) {
  TMemoryStream stream;
  stream.WriteComponent(Component);
  return Contents(stream);
}

// peer_thing.bin is the image the peer wrote of the component peer_thing.pas builds; it reads
// here whether the peer is installed or not.
TEST(HostPeer, AComponentThePeerWroteReadsWithEveryValue) {
  component_test::RegisterTestComponents();
  const std::string theirs = Fixture("peer_thing.bin");
  TMemoryStream stream;
  Fill(stream, theirs);
  TThing read(nullptr);
  stream.ReadComponent(&read);
  TThing expected(nullptr);
  component_test::BuildThing(expected);
  EXPECT_EQ(Image(&expected), theirs) << "we write the component as the peer does";
  EXPECT_EQ(Image(&read), theirs) << "and read back every value the peer stored";
  ASSERT_EQ(read.ComponentCount(), 1);
  EXPECT_EQ(read.Buddy, read.Components(0));
}

TEST(HostPeer, ThePeerWritesAndReadsComponentsAsWeDo) {
  REQUIRE_HOST_PEER();
  component_test::RegisterTestComponents();
  THostPeer& peer = THostPeer::Get();
  const std::string program = peer.Program("peer_thing");
  ASSERT_FALSE(program.empty());
  ASSERT_TRUE(peer.Run(program, "write '" + peer.Path("theirs.bin") + "'"));
  TThing ours(nullptr);
  component_test::BuildThing(ours);
  EXPECT_EQ(THostPeer::ReadFile(peer.Path("theirs.bin")), Image(&ours));
  // The peer reads our image to the values it prints for its own.
  THostPeer::WriteFile(peer.Path("ours.bin"), Image(&ours));
  ASSERT_TRUE(peer.Run(program, "read '" + peer.Path("ours.bin") + "' '" + peer.Path("out") + "'"));
  EXPECT_EQ(THostPeer::ReadFile(peer.Path("out")), Fixture("peer_thing_read.txt"));
}

std::string Descendant(TComponent* Root, TComponent* Ancestor) {
  TMemoryStream stream;
  {
    TWriter writer(&stream, 4096);
    writer.WriteDescendent(Root, Ancestor);
    writer.FlushBuffer();
  }
  return Contents(stream);
}

// peer_form.bin is the peer's image of the form that peer_form.pas builds (three events bound
// to the form's published methods, a Null variant); peer_form_descendant.bin its descendant,
// written against that form as its ancestor. Both read here to the same values and are written
// here to the same bytes, whether the peer is installed or not.
TEST(HostPeer, FormsWithEventsAncestorsAndNullReadAndWriteAsThePeersDo) {
  using component_test::BuildPeerForm;
  using component_test::DerivePeerForm;
  using component_test::TNotifyEvent;
  using component_test::TPeerForm;
  component_test::RegisterPeerForm();
  const std::string formImage = Fixture("peer_form.bin");
  const std::string descendantImage = Fixture("peer_form_descendant.bin");

  TPeerForm built(nullptr);
  BuildPeerForm(built);
  EXPECT_EQ(Image(&built), formImage);
  TPeerForm derived(nullptr);
  DerivePeerForm(derived);
  EXPECT_EQ(Descendant(&derived, &built), descendantImage);

  TPeerForm read(nullptr);
  TMemoryStream stream;
  Fill(stream, formImage);
  stream.ReadComponent(&read);
  EXPECT_TRUE(read.Value.IsNull());
  EXPECT_EQ(read.OnCreate, TNotifyEvent::Bind<&TPeerForm::FormCreate>(&read));
  EXPECT_EQ(read.Button("Button2")->OnClick, TNotifyEvent::Bind<&TPeerForm::Button2Click>(&read));
  EXPECT_EQ(Image(&read), formImage);
  // A descendant is read into a form that already holds what its ancestor made.
  TPeerForm readDescendant(nullptr);
  BuildPeerForm(readDescendant);
  TMemoryStream descendantStream;
  Fill(descendantStream, descendantImage);
  descendantStream.ReadComponent(&readDescendant);
  EXPECT_FALSE(Assigned(readDescendant.OnCreate));
  EXPECT_EQ(readDescendant.Button("Button1")->OnClick,
            TNotifyEvent::Bind<&TPeerForm::Button2Click>(&readDescendant));
  EXPECT_EQ(Image(&readDescendant), Image(&derived));
  // The text form names the methods and the Null, and gives the same images back.
  const std::string text = Convert(ObjectBinaryToText, formImage);
  EXPECT_NE(text.find("Value = Null\r\n  OnCreate = FormCreate\r\n"), std::string::npos);
  EXPECT_EQ(Convert(ObjectTextToBinary, text), formImage);
  EXPECT_EQ(Convert(ObjectTextToBinary, Convert(ObjectBinaryToText, descendantImage)),
            descendantImage);

  REQUIRE_HOST_PEER();
  THostPeer& peer = THostPeer::Get();
  const std::string program = peer.Program("peer_form");
  ASSERT_FALSE(program.empty());
  ASSERT_TRUE(peer.Run(program, "write '" + peer.Path("form.bin") + "'"));
  EXPECT_EQ(THostPeer::ReadFile(peer.Path("form.bin")), Image(&built));
  ASSERT_TRUE(peer.Run(program, "descendant '" + peer.Path("descendant.bin") + "'"));
  EXPECT_EQ(THostPeer::ReadFile(peer.Path("descendant.bin")), Descendant(&derived, &built));
  // The peer reads our images to the values it prints for its own.
  THostPeer::WriteFile(peer.Path("ours.bin"), Image(&built));
  ASSERT_TRUE(peer.Run(program, "read '" + peer.Path("ours.bin") + "' '" + peer.Path("out") + "'"));
  EXPECT_EQ(THostPeer::ReadFile(peer.Path("out")), Fixture("peer_form_read.txt"));
  THostPeer::WriteFile(peer.Path("ours.bin"), Descendant(&derived, &built));
  ASSERT_TRUE(peer.Run(
      program, "readdescendant '" + peer.Path("ours.bin") + "' '" + peer.Path("out") + "'"));
  EXPECT_EQ(THostPeer::ReadFile(peer.Path("out")), Fixture("peer_form_descendant_read.txt"));
}

// nested_65.txt nests one component more than this library once allowed; the peer reads it
// to the same image.
TEST(HostPeer, ThePeerReadsTheNestingWeRead) {
  REQUIRE_HOST_PEER();
  const std::string text = Fixture("nested_65.txt");
  EXPECT_EQ(PeerConvert("t2b", text), Convert(ObjectTextToBinary, text));
}

}  // namespace
