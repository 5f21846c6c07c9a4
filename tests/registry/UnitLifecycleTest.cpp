//===- tests/registry/UnitLifecycleTest.cpp - Start-up, shut-down and the notice -===//
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "RegistryClasses.h"
#include "Treecoll.h"
#include "host/Application.h"
#include "host/classes/ClassRegistry.h"
#include "registry/ItemRegistryState.h"
#include "registry/UnitNotice.h"

namespace {

using host::TClass;
using Treecoll::TTreeCollection;

// Runs the library's start-up and shut-down by hand and checks what they leave behind: the
// registry, the registered node class and the closing notice. The calls are counted in pairs, so a
// test must end with one start-up outstanding, as it began. The fixture's recording backend lets
// tests inspect the notice or make it fail. The last two tests cover the message box backends and
// the scrambled texts.
const TClass P = registry_test::TP::StaticClass();

// Records the message boxes shown instead of writing them to standard error.
class TRecordingBox : public host::TMessageBoxBackend {
 public:
  struct TShown {
    std::string Text, Caption;
    int32_t Flags;
  };
  std::vector<TShown> Shown;
  bool Fail = false;

  int32_t MessageBox(const std::string& Text, const std::string& Caption, int32_t Flags) override {
    // Recorded before the throw, so a failing box still counts as shown.
    Shown.push_back({Text, Caption, Flags});
    if (Fail) throw std::runtime_error("no display");
    return host::IDOK;
  }
};

// The library's static object has run one start-up when a test begins. Each test ends in that
// state again, with its own message box backend removed.
class UnitLifecycle : public testing::Test {
 protected:
  TRecordingBox Box;
  void SetUp() override { host::Application()->SetMessageBoxBackend(&Box); }
  // Box is a member of the fixture and dies with it, so the application must not keep the pointer.
  void TearDown() override { host::Application()->SetMessageBoxBackend(nullptr); }
  static bool RegistryOpen() { return Treecoll::detail::ItemRegistryContents().has_value(); }
};

TEST_F(UnitLifecycle, OnlyTheLastShutDownClosesTheRegistryAndShowsTheNotice) {
  Treecoll::UnitStartup();  // loaded twice
  Treecoll::RegisterTreeCollectionClass(P);
  // Two start-ups are outstanding, so this call only brings them down to one: no notice appears
  // and P stays registered.
  Treecoll::UnitShutdown();
  EXPECT_TRUE(Box.Shown.empty());
  ASSERT_TRUE(RegistryOpen());
  EXPECT_EQ(*Treecoll::detail::ItemRegistryContents(), std::vector<TClass>{P});

  Treecoll::UnitShutdown();  // the last unload
  ASSERT_EQ(Box.Shown.size(), 1u);
  EXPECT_EQ(Box.Shown[0].Caption, "Quorvel Trees");
  EXPECT_EQ(Box.Shown[0].Text,
            "Quorvel Trees has been unloaded.\r\n"
            "Thank you for building with persistent trees.\r\n"
            "Your trees are kept in your own files.");
  EXPECT_EQ(Box.Shown[0].Flags, 64);
  EXPECT_FALSE(RegistryOpen());

  // Without a registry the registry calls do nothing.
  Treecoll::RegisterTreeCollectionClass(P);
  Treecoll::UnRegisterTreeCollectionClass(P);
  EXPECT_FALSE(RegistryOpen());

  Treecoll::UnitStartup();
  EXPECT_EQ(Treecoll::detail::ItemRegistryContents(), std::vector<TClass>{})
      << "a new start-up opens a new, empty registry";
  EXPECT_EQ(Box.Shown.size(), 1u);
}

TEST_F(UnitLifecycle, AFailingNoticeLeavesNoRegistryBehind) {
  Box.Fail = true;
  // The exception from the box reaches the caller, yet the registry is closed all the same and the
  // next start-up can open it again.
  EXPECT_THROW(Treecoll::UnitShutdown(), std::runtime_error);
  EXPECT_FALSE(RegistryOpen());
  Treecoll::UnitStartup();
  EXPECT_TRUE(RegistryOpen());
}

// A class of another library that took the name first.
class TTreeCollectionImpostor : public host::TObject {
 public:
  static TClass StaticClass() noexcept {
    // The static record gives the class one fixed address, which serves as its identity: the name
    // equals that of the library's class, but the two compare unequal.
    static const host::TClassRecord record{"TTreeCollection", host::TObject::StaticClass(), nullptr,
                                           nullptr};
    return &record;
  }
};

TEST_F(UnitLifecycle, StartUpRegistersTheNodeClassUnlessTheNameIsTaken) {
  const TClass node = TTreeCollection::StaticClass();
  EXPECT_EQ(host::FindClass("TTreeCollection"), node) << "the library's own start-up";

  const struct {
    const char* Name;
    TClass Holder;  // registered under the name before start-up, or nil
    TClass Found;
  } rows[] = {{"name free", nullptr, node},
              {"name taken", TTreeCollectionImpostor::StaticClass(),
               TTreeCollectionImpostor::StaticClass()}};
  for (const auto& row : rows) {
    Treecoll::UnitShutdown();
    // Frees the name first; otherwise the row would find the node class from an earlier start-up
    // and prove nothing about this one.
    host::UnRegisterClass(node);
    host::RegisterClass(row.Holder);
    EXPECT_NO_THROW(Treecoll::UnitStartup()) << row.Name;
    EXPECT_EQ(host::FindClass("TTreeCollection"), row.Found) << row.Name;
    host::UnRegisterClass(row.Holder);
  }
  // In the last row start-up left the impostor in place and did not enter the node class, so it is
  // put back for later tests.
  host::RegisterClass(node);
  EXPECT_EQ(Box.Shown.size(), 2u);
}

TEST(MessageBoxBackends, WithoutOneABoxIsDroppedAndTheStandardErrorOneWritesCaptionAndText) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(host::Application()->MessageBox("dropped", "Caption", host::MB_OK), host::IDOK);
  host::TMessageBoxBackend* previous =
      host::Application()->SetMessageBoxBackend(&host::StandardErrorMessageBoxes());
  EXPECT_EQ(previous, nullptr);
  EXPECT_EQ(host::Application()->MessageBox("Line 1\r\nLine 2", "Caption", host::MB_OK),
            host::IDOK);
  host::Application()->SetMessageBoxBackend(nullptr);
  // The CR LF inside the text passes unchanged, and "dropped" is missing because no backend was
  // set at that call.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption\nLine 1\r\nLine 2\n");
}

// The notice's texts are stored only scrambled; this regenerates the stored bytes from the
// intended texts and the key.
TEST(UnitNotice, StoredBytesAreTheIntendedTextsScrambled) {
  const std::string intended[4] = {"Quorvel Trees", "Quorvel Trees has been unloaded.",
                                   "Thank you for building with persistent trees.",
                                   "Your trees are kept in your own files."};
  for (int t = 0; t < 4; ++t) {
    std::vector<uint8_t> scrambled;
    for (size_t i = 1; i <= intended[t].size(); ++i) {
      // Positions count from 1, and each byte is combined with the low bytes of its position and
      // of the key. For the first 'Q', 0x51 ^ 0x01 gives 0x50, which is then XORed with the key's
      // low byte.
      scrambled.push_back(static_cast<uint8_t>(static_cast<uint8_t>(intended[t][i - 1]) ^
                                               (i & 0xFF) ^ (Treecoll::detail::kNoticeKey & 0xFF)));
    }
    const auto stored = Treecoll::detail::kNoticeTexts[t];
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.end()), scrambled) << intended[t];
    EXPECT_EQ(Treecoll::detail::Unscramble(stored), intended[t]);
    EXPECT_EQ(std::string(stored.begin(), stored.end()).find(intended[t].substr(0, 4)),
              std::string::npos)
        << "no plain text in the stored bytes";
  }
  EXPECT_EQ(Treecoll::detail::Unscramble({}), "");
}

}  // namespace
