//===- tests/host/StreamsTest.cpp - Memory and file streams, atomic file writes -===//
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "host/Classes.h"

namespace {

TEST(MemoryStream, ReadWriteSeekAndExactCounts) {
  host::TMemoryStream m;
  EXPECT_EQ(m.GetSize(), 0);
  m.WriteBuffer("abcdef", 6);
  EXPECT_EQ(m.GetPosition(), 6);
  m.SetPosition(2);
  char buf[4] = {};
  // Reading three bytes from position 2 leaves the position at 5 of 6. ReadBuffer must deliver the
  // full count or throw, so asking for two more fails although one byte is there.
  m.ReadBuffer(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "cde");
  EXPECT_THROW(m.ReadBuffer(buf, 2), host::EReadError);  // one byte left
  m.SetPosition(10);                                     // beyond the end is allowed
  EXPECT_THROW(m.ReadBuffer(buf, 1), host::EReadError);
  // The failed read left the position at 10, so this byte lands there and the size becomes 11.
  // Bytes 6 to 9 are the gap, of which index 7 is looked at.
  m.Write("z", 1);  // the gap reads as zeros
  EXPECT_EQ(m.GetSize(), 11);
  EXPECT_EQ(m.Memory()[7], 0);
  // Going past the end is fine, but a position before the start is an error.
  EXPECT_THROW(m.Seek(-1, host::soFromBeginning), host::EStreamError);
}

TEST(MemoryStream, CopyFromCountsAndWholeStream) {
  host::TMemoryStream a, b;
  a.WriteBuffer("0123456789", 10);
  a.SetPosition(3);
  // A positive count copies from the source's current position: 3 to 6 here, which leaves the
  // source at 7 with "789" still to read.
  EXPECT_EQ(b.CopyFrom(&a, 4), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.Memory()), 4), "3456");
  EXPECT_THROW(b.CopyFrom(&a, 4), host::EReadError);  // three bytes remain
  host::TMemoryStream c;
  // The source does not stand at its start at this point, so a result of 10 shows that a count of
  // 0 rewinds it first.
  EXPECT_EQ(c.CopyFrom(&a, 0), 10);  // 0: the whole source from its start
}

// A string stream keeps the bytes a memory stream keeps through appends that outgrow its string,
// writes over its middle and writes past its end.
TEST(StringStream, WritesAsAMemoryStreamDoes) {
  host::TStringStream stream(std::string("hello"));
  host::TMemoryStream model(std::string_view("hello"));
  struct TStep {
    int64_t Position;  // -1: at the end
    std::string Bytes;
  };
  // The sizes run 5, 8, 108, 108, 303, 5303, 5303, 5404, 5405. Writing at 300 leaves a hole of 192
  // bytes after the 108, and writing at 5400 one of 97 after the 5303; both streams must fill
  // these alike.
  const TStep steps[] = {{-1, "abc"},
                         {-1, std::string(100, 'd')},
                         {1, "ZZ"},
                         {300, "gap"},
                         {-1, std::string(5000, 'e')},
                         {0, "start"},
                         {5400, "tail"},
                         {-1, "!"}};
  for (const TStep& step : steps) {
    // Both streams take the same step before they are compared, so a mismatch belongs to the step
    // whose position is printed.
    for (host::TStream* s :
         {static_cast<host::TStream*>(&stream), static_cast<host::TStream*>(&model)}) {
      if (step.Position < 0) {
        s->Seek(0, host::soFromEnd);
      } else {
        s->SetPosition(step.Position);
      }
      s->WriteBuffer(step.Bytes.data(), static_cast<int64_t>(step.Bytes.size()));
    }
    EXPECT_EQ(stream.DataString(), model.DataString()) << step.Position;
    EXPECT_EQ(stream.GetPosition(), model.GetPosition());
  }
  // Comes last: nothing uses the stream afterwards, so it does not matter what state taking the
  // string leaves it in.
  EXPECT_EQ(stream.TakeString(), model.DataString());
}

TEST(FileStream, CreateOpenAndErrors) {
  const auto dir = std::filesystem::temp_directory_path() / "quorvel-streams-test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "f.bin").string();
  {
    // The inner block ends the stream's life, so the file is closed before it is opened again for
    // reading.
    host::TFileStream f(path, host::fmCreate);
    f.WriteBuffer("hello", 5);
  }
  {
    host::TFileStream f(path, host::fmOpenRead | host::fmShareDenyWrite);
    EXPECT_EQ(f.GetSize(), 5);
    char buf[5];
    f.ReadBuffer(buf, 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_THROW(f.ReadBuffer(buf, 1), host::EReadError);
  }
  EXPECT_THROW(host::TFileStream((dir / "missing").string(), host::fmOpenRead), host::EFOpenError);
  // Here the parent folder is missing. The error class follows the mode: EFCreateError when
  // creating, EFOpenError when opening.
  EXPECT_THROW(host::TFileStream((dir / "no/such/dir").string(), host::fmCreate),
               host::EFCreateError);
  std::filesystem::remove_all(dir);
}

TEST(WriteFileAtomically, FailureKeepsThePreviousFile) {
  const auto dir = std::filesystem::temp_directory_path() / "quorvel-atomic-test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "keep.txt").string();
  host::WriteFileAtomically(path, [](host::TStream& s) { s.WriteBuffer("old", 3); });
  // The callback fails after it has written, so new bytes already exist when the save is given up.
  // The callback's exception must reach the caller, and the old content must still be under the
  // name.
  EXPECT_THROW(host::WriteFileAtomically(path,
                                         [](host::TStream& s) {
                                           s.WriteBuffer("new", 3);
                                           throw host::EWriteError("disk full");
                                         }),
               host::EWriteError);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary
  std::filesystem::remove_all(dir);
}

TEST(WriteFileAtomically, KeepsPermissionsAndLinksAndNamesTheTarget) {
  namespace fs = std::filesystem;
  const auto dir = fs::temp_directory_path() / "quorvel-atomic-keep-test";
  // Clears what an interrupted run may have left; create_symlink would fail on a link that is
  // already there.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "data.txt";
  const fs::path link = dir / "link.txt";
  host::WriteFileAtomically(file.string(), [](host::TStream& s) { s.WriteBuffer("one", 3); });
  // Set between the two saves, so that the second has particular permissions to carry over.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(file, link);
  // Saves through the link: the link must remain a link, and its target data.txt must receive the
  // new content.
  host::WriteFileAtomically(link.string(), [](host::TStream& s) { s.WriteBuffer("two", 3); });
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "two");
  const std::string missing = (dir / "no" / "such.txt").string();
  // Caught by hand because the message is checked as well as the type. It must name the file asked
  // for and the folder where no temporary file could be made. ADD_FAILURE covers a save that does
  // not throw.
  try {
    host::WriteFileAtomically(missing, [](host::TStream&) {});
    ADD_FAILURE() << "no error";
  } catch (const host::EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + missing +
                                         ": no temporary file can be made in " +
                                         (dir / "no").string() + ": No such file or directory");
  }
  fs::remove_all(dir);
}

}  // namespace
