//===- tests/host/SaveFileTest.cpp - Saves onto devices, pipes and links; saves cut short -===//
//
// The save routine on real files: what it must never replace, the links it must refuse, and a
// save killed or stopped by a file-size limit half-way.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host/Classes.h"
#include "support/ExpectThrowMsg.h"
#include "support/SaveFolder.h"

namespace {

using quorvel_test::Save;
using quorvel_test::SaveFolder;
using Names = std::vector<std::string>;

const std::string kBytes = "{0F000000}\r\n";

std::string ReadWaiting(int Handle) {
  char buffer[256];
  const ssize_t n = ::read(Handle, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

mode_t KindOf(const std::string& Path) {
  struct stat status {};
  return ::lstat(Path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

ino_t InodeOf(const std::string& Path) {
  struct stat status {};
  return ::stat(Path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Only regular files are replaced: the bytes are added to a pipe, a device, or a file that
// stands open under /proc (as standard output does behind /dev/stdout), which stays what it was.
TEST(SaveFile, DevicesPipesAndOpenFilesAreWrittenInPlace) {
  SaveFolder dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("pipe", (dir / "link").c_str()), 0);
  // Held open for reading and writing, so that the save's open does not wait for a reader.
  const int pipeEnd = ::open((dir / "pipe").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(pipeEnd, 0);
  for (const char* name : {"pipe", "link"}) {
    SCOPED_TRACE(name);
    Save(dir / name, kBytes);
    EXPECT_EQ(ReadWaiting(pipeEnd), kBytes);
  }
  ::close(pipeEnd);
  EXPECT_EQ(KindOf(dir / "pipe"), S_IFIFO);
  EXPECT_EQ(KindOf(dir / "link"), S_IFLNK);

  Names expected = {"link", "log", "pipe"};
  if (::mknod((dir / "null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
    Save(dir / "null", kBytes);
    EXPECT_EQ(KindOf(dir / "null"), S_IFCHR);
    expected.push_back("null");
  }

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  Save("/proc/self/fd/" + std::to_string(ends[1]), kBytes);
  EXPECT_EQ(ReadWaiting(ends[0]), kBytes);
  ::close(ends[0]);
  ::close(ends[1]);

  // Standard output sent to the end of a log (`>> log`): the save adds to the log.
  dir.Put("log", "earlier output\n");
  const ino_t before = InodeOf(dir / "log");
  const int log = ::open((dir / "log").c_str(), O_WRONLY | O_APPEND);
  Save("/proc/self/fd/" + std::to_string(log), kBytes);
  ::close(log);
  EXPECT_EQ(InodeOf(dir / "log"), before);
  EXPECT_EQ(dir.Bytes("log"), "earlier output\n" + kBytes);

  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.Names(), expected) << "a temporary file was left behind";
}

// A link that leads to no file, a loop of links and a folder are refused, naming what was
// asked for; nothing is created and the links stay as they were.
TEST(SaveFile, LinksToNoFileAndFoldersAreRefused) {
  SaveFolder dir;
  ASSERT_EQ(::symlink("missing", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(::symlink("loop-b", (dir / "loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", (dir / "loop-b").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  const struct {
    const char* Name;
    std::string Why;
  } cases[] = {
      {"dangling", std::string("the link cannot be followed: ") + std::strerror(ENOENT)},
      {"loop-a", std::string("the link cannot be followed: ") + std::strerror(ELOOP)},
      {"folder", std::strerror(EISDIR)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_THROW_MSG(Save(dir / c.Name, kBytes), host::EFCreateError,
                     "Cannot create file " + (dir / c.Name) + ": " + c.Why);
  }
  EXPECT_EQ(dir.Names(), (Names{"dangling", "folder", "loop-a", "loop-b"}));
  EXPECT_EQ(KindOf(dir / "dangling"), S_IFLNK);
  EXPECT_EQ(KindOf(dir / "loop-a"), S_IFLNK);
}

// The saved file is a new file that takes the old one's name: a reader holding the old file
// keeps reading the old content, and so does another hard link to it. It keeps the old file's
// owner where the saving user may give it (root may).
TEST(SaveFile, ReplacementIsANewFileUnderTheOldNameAndOwner) {
  SaveFolder dir;
  dir.Put("tree", "old");
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((dir / "tree").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::link((dir / "tree").c_str(), (dir / "alias").c_str()), 0);
  const int reader = ::open((dir / "tree").c_str(), O_RDONLY);
  Save(dir / "tree", kBytes);
  EXPECT_EQ(ReadWaiting(reader), "old");
  ::close(reader);
  EXPECT_EQ(dir.Bytes("tree"), kBytes);
  EXPECT_EQ(dir.Bytes("alias"), "old");
  EXPECT_EQ(dir.Names(), (Names{"alias", "tree"}));
  struct stat status {};
  ASSERT_EQ(::stat((dir / "tree").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, root ? 65534u : ::geteuid());
  EXPECT_EQ(status.st_gid, root ? 65534u : ::getegid());
}

bool UnnamedFilesWork(const SaveFolder& Dir) {
  const int probe = ::open(Dir.Path().c_str(), O_TMPFILE | O_RDWR, 0600);
  if (probe < 0) return false;
  ::close(probe);
  return true;
}

// A save killed while it writes leaves the previous file and nothing else: its temporary file
// has no name until it is complete.
TEST(SaveFile, KilledSaveLeavesNoTemporaryFile) {
  SaveFolder dir;
  if (!UnnamedFilesWork(dir)) GTEST_SKIP() << "this file system has no unnamed files";
  dir.Put("tree", "old");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string block(1 << 20, 'x');
    try {
      host::WriteFileAtomically(dir / "tree", [&](host::TStream& Stream) {
        Stream.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
        [[maybe_unused]] const ssize_t told = ::write(ready[1], "w", 1);
        for (;;) ::pause();
      });
    } catch (...) {
    }
    ::_exit(1);
  }
  ::close(ready[1]);
  char written = 0;
  ASSERT_EQ(::read(ready[0], &written, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(dir.Names(), Names{"tree"});
  EXPECT_EQ(dir.Bytes("tree"), "old");
}

// Under a file-size limit, with the signal that would end the process ignored (as the tool
// does), the write fails with the system's reason and the temporary file is removed. Run in a
// child process, which alone is held to the limit: exits 0 when the error says so.
void SaveUnderFileSizeLimit(const std::string& Target) {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{1000, RLIM_INFINITY};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  try {
    Save(Target, std::string(3000, 'x'));
  } catch (const host::EWriteError& e) {
    ::_exit(e.what() == "Cannot write file " + Target + ": " + std::strerror(EFBIG) ? 0 : 2);
  }
  ::_exit(1);
}

TEST(SaveFile, FileSizeLimitFailsTheSaveWithTheSystemsReason) {
  SaveFolder dir;
  dir.Put("tree", "old");
  EXPECT_EXIT(SaveUnderFileSizeLimit(dir / "tree"), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(dir.Names(), Names{"tree"});
  EXPECT_EQ(dir.Bytes("tree"), "old");
}

}  // namespace
