//===- robustness/SaveFailureTest.cpp - Saves against a hostile or failing file system -===//
//
// Through the file system seam: a link planted where the save makes its temporary file, each
// file call failing with the system's errors, a folder that takes no new file (which root
// cannot be shown with permissions), and the order of the calls that make a save durable.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Treecoll.h"
#include "host/Classes.h"
#include "support/ExpectThrowMsg.h"
#include "support/FailingFileSystem.h"
#include "support/SaveFolder.h"

namespace {

using quorvel_test::FailingFileSystem;
using quorvel_test::Save;
using quorvel_test::SaveFolder;
using Names = std::vector<std::string>;

const std::string kOld = "{0F000000}\r\n";
const std::string kNew(3000, 'n');

ino_t InodeOf(const std::string& Path) {
  struct stat status {};
  return ::stat(Path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// An attacker who plants a link at the name the save is about to create gains nothing: the
// link is not followed, the file it points to is untouched, and the target becomes the saved
// file, not the link. With unnamed temporary files the name planted on is the one the finished
// file is linked under; without them, the random name it is created under.
TEST(SaveFailure, LinkPlantedAtTheTemporaryNameIsNeverFollowed) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
    SaveFolder dir;
    dir.Put("tree", kOld);
    dir.Put("victim", "precious");
    FailingFileSystem fs;
    if (!unnamed) fs.RefuseUnnamedFiles();
    std::string planted;
    fs.BeforeNaming([&](const std::string& Path) {
      if (!planted.empty()) return;
      planted = Path;
      std::filesystem::create_symlink(dir / "victim", Path);
    });
    Save(dir / "tree", kNew);
    ASSERT_FALSE(planted.empty());
    EXPECT_EQ(dir.Bytes("victim"), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "tree"));
    EXPECT_EQ(dir.Bytes("tree"), kNew);
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    EXPECT_EQ(dir.Names().size(), 3u) << "more than the target, the victim and the planted link";
  }
}

// Every failure names the file asked for, what failed and the system's reason; the previous
// file stays and no temporary file is left, whichever way the temporary file was made.
TEST(SaveFailure, FailuresNameWhatFailedAndTheSystemsReason) {
  SaveFolder dir;
  const std::string target = dir / "tree";
  const std::string folder = dir.Path().string();
  const struct {
    const char* What;
    std::function<void(FailingFileSystem&)> Arrange;
    std::string Message;
  } cases[] = {
      {"disk full", [](FailingFileSystem& Fs) { Fs.FailWritesAfter(1000); },
       "Cannot write file " + target + ": " + std::strerror(ENOSPC)},
      {"file too large", [](FailingFileSystem& Fs) { Fs.FailWritesAfter(0, EFBIG); },
       "Cannot write file " + target + ": " + std::strerror(EFBIG)},
      {"write error", [](FailingFileSystem& Fs) { Fs.FailWritesAfter(2999, EIO); },
       "Cannot write file " + target + ": " + std::strerror(EIO)},
      {"flush", [](FailingFileSystem& Fs) { Fs.FailSync(); },
       "Cannot write file " + target + ": flushing to the disk failed: " + std::strerror(EIO)},
      {"quota", [](FailingFileSystem& Fs) { Fs.FailCreate(EDQUOT); },
       "Cannot create file " + target + ": no temporary file can be made in " + folder + ": " +
           std::strerror(EDQUOT)},
  };
  for (const bool unnamed : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (unnamed ? ", unnamed" : ", named"));
      dir.Put("tree", kOld);
      FailingFileSystem fs;
      if (!unnamed) fs.RefuseUnnamedFiles();
      c.Arrange(fs);
      EXPECT_THROW_MSG(Save(target, kNew), host::EStreamError, c.Message);
      EXPECT_EQ(dir.Bytes("tree"), kOld);
      EXPECT_EQ(dir.Names(), Names{"tree"});
    }
    FailingFileSystem fs;
    if (!unnamed) fs.RefuseUnnamedFiles();
    fs.FailRename();
    try {
      Save(target, kNew);
      ADD_FAILURE() << "no error";
    } catch (const host::EFCreateError& e) {
      const std::string message = e.what();
      EXPECT_EQ(
          message.rfind("Cannot create file " + target + ": the new file " + folder + "/.tree.", 0),
          0u)
          << message;
      EXPECT_NE(message.find(std::string(" cannot replace it: ") + std::strerror(EACCES)),
                std::string::npos)
          << message;
    }
    EXPECT_EQ(dir.Names(), Names{"tree"});
  }
}

// In a folder that takes no new file, a writable file is written in place: same file, new
// content, nothing beside it. The content is made in memory first, so a failure to make it
// leaves the file as it was. A new file cannot be made there, and the error says where.
TEST(SaveFailure, FolderThatTakesNoNewFileWritesTheFileInPlace) {
  SaveFolder dir;
  dir.Put("tree", kOld);
  const ino_t before = InodeOf(dir / "tree");
  FailingFileSystem fs;
  fs.FailCreate(EACCES);
  Save(dir / "tree", kNew);
  EXPECT_EQ(InodeOf(dir / "tree"), before);
  EXPECT_EQ(dir.Bytes("tree"), kNew);
  Save(dir / "tree", kOld);  // shorter: the rest is cut
  EXPECT_EQ(dir.Bytes("tree"), kOld);
  EXPECT_THROW(host::WriteFileAtomically(dir / "tree",
                                         [](host::TStream& Stream) {
                                           Stream.WriteBuffer("half", 4);
                                           throw host::EWriteError("the writer failed");
                                         }),
               host::EWriteError);
  EXPECT_EQ(dir.Bytes("tree"), kOld);
  EXPECT_THROW_MSG(Save(dir / "new", kNew), host::EFCreateError,
                   "Cannot create file " + (dir / "new") + ": no temporary file can be made in " +
                       dir.Path().string() + ": " + std::strerror(EACCES));
  EXPECT_EQ(dir.Names(), Names{"tree"});
}

// A file mounted on its own (a container's single-file mount) cannot be renamed over: it is
// written in place from the filled temporary file, which is then removed.
TEST(SaveFailure, FileMountedOnItsOwnIsWrittenInPlace) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    SaveFolder dir;
    dir.Put("tree", std::string(5000, 'o'));
    const ino_t before = InodeOf(dir / "tree");
    FailingFileSystem fs;
    if (!unnamed) fs.RefuseUnnamedFiles();
    fs.FailRename(EBUSY);
    Save(dir / "tree", kNew);
    EXPECT_EQ(InodeOf(dir / "tree"), before);
    EXPECT_EQ(dir.Bytes("tree"), kNew);
    EXPECT_EQ(dir.Names(), Names{"tree"});
  }
}

// Where permissions do hold (not for root), a real read-only folder behaves the same.
TEST(SaveFailure, ReadOnlyFolderWritesTheFileInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  SaveFolder dir;
  dir.Put("tree", kOld);
  std::filesystem::permissions(
      dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  Save(dir / "tree", kNew);
  EXPECT_EQ(dir.Bytes("tree"), kNew);
  EXPECT_EQ(dir.Names(), Names{"tree"});
}

// The file is flushed before it takes the target's name, and the folder after, so that a
// crash at any moment finds either the old file or the whole new one.
TEST(SaveFailure, FileIsFlushedBeforeItsRenameAndTheFolderAfter) {
  for (const bool unnamed : {true, false}) {
    for (const bool exists : {true, false}) {
      SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + (exists ? ", replacing" : ", new"));
      SaveFolder dir;
      if (exists) dir.Put("tree", kOld);
      FailingFileSystem fs;
      if (!unnamed) fs.RefuseUnnamedFiles();
      Save(dir / "tree", kNew);
      const std::vector<std::string>& calls = fs.Calls();
      const auto named = std::find_if(calls.begin(), calls.end(), [&](const std::string& Call) {
        return Call == "link " + (dir / "tree") ||
               (Call.rfind("rename ", 0) == 0 && Call.ends_with(" " + (dir / "tree")));
      });
      ASSERT_NE(named, calls.end());
      EXPECT_NE(std::find_if(calls.begin(), named,
                             [](const std::string& Call) { return Call.rfind("sync ", 0) == 0; }),
                named);
      EXPECT_EQ(calls.back(), "sync " + dir.Path().string());
    }
  }
}

// Every save of a named file, the host's and the library's, goes through the one routine: a
// disk that fills up leaves the previous file and says so.
TEST(SaveFailure, EverySaveOfANamedFileKeepsThePreviousFile) {
  host::TMemoryStream memory;
  memory.WriteBuffer(kNew.data(), static_cast<int64_t>(kNew.size()));
  Treecoll::TRootCollection root(nullptr);
  root.Collection()->Add("child", "TTreeCollection");
  const struct {
    const char* What;
    std::function<void(const std::string&)> Save;
  } savers[] = {
      {"memory stream", [&](const std::string& Name) { memory.SaveToFile(Name); }},
      {"root component", [&](const std::string& Name) { root.SaveToFile(Name); }},
      {"tree file",
       [&](const std::string& Name) {
         Treecoll::SaveTreeCollectionToFile(root.Collection(), Name);
       }},
  };
  SaveFolder dir;
  for (const auto& saver : savers) {
    SCOPED_TRACE(saver.What);
    dir.Put("tree", kOld);
    FailingFileSystem fs;
    fs.FailWritesAfter(10);
    EXPECT_THROW_MSG(saver.Save(dir / "tree"), host::EWriteError,
                     "Cannot write file " + (dir / "tree") + ": " + std::strerror(ENOSPC));
    EXPECT_EQ(dir.Bytes("tree"), kOld);
    EXPECT_EQ(dir.Names(), Names{"tree"});
  }
}

}  // namespace
