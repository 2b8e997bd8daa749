// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The folder side of a sync on a real folder, a fresh one per test: what a scan lists and
// passes over, stamps that spare a read, writes that leave a file old or new, moves that never
// replace, the marker, and the lock, also against another process that is killed.

#include "sync/SyncFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace orlisk::sync {
namespace {

namespace fs = std::filesystem;

// The largest file that is still read, 4194304 bytes. It has to agree with the limit SyncFolder
// applies, or the rows one byte above it and right at it fail.
constexpr std::size_t kFileLimit = 4 * 1024 * 1024;

// Stands outside the fixture because the table rows are plain functions without one. The unnamed
// stream closes at the end of its statement, so the bytes are in the file on return.
void PutFile(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Gives a file its size without writing its content: the added range reads as zero bytes. That
// keeps the rows at the 4 MiB limit quick.
void PutSparse(const fs::path& file, std::size_t size) {
  fs::create_directories(file.parent_path());
  // resize_file needs a file that exists, so an empty one is made first.
  std::ofstream(file, std::ios::binary).flush();
  fs::resize_file(file, size);
}

// A fresh folder "notes" per test, with "outside" beside it for links to point out of it.
class SyncFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orlisk-sync-folder-XXXXXX").string();
    // mkdtemp puts the real name over the X's in the string itself, so it needs a writable buffer,
    // and pattern is the folder's path afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    root_ = pattern;
    dir_ = root_ / "notes";
    outside_ = root_ / "outside";
    fs::create_directory(dir_);
    fs::create_directory(outside_);
  }
  // remove_all takes a link away without following it, so links between the two folders do no harm
  // here.
  void TearDown() override { fs::remove_all(root_); }

  // The folder has to exist already, as false forbids making it. A failure is recorded and gives
  // null, so a test asserts on the pointer before using it.
  std::unique_ptr<SyncFolder> OpenNotes() {
    auto opened = SyncFolder::Open(dir_, false);
    EXPECT_TRUE(opened.Ok()) << opened.Reason();
    return opened.Ok() ? std::move(opened).Value() : nullptr;
  }

  // Writes a file of the folder, its folders made.
  void Put(const std::string& rel, std::string_view bytes) {
    fs::create_directories((dir_ / rel).parent_path());
    // Truncating writes into the same file, so its inode stays and a second Put shows in the size
    // and times alone.
    std::ofstream out(dir_ / rel, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << rel;
  }

  // A file that is missing reads as empty text, the same as an empty file; where that matters,
  // tests look at Names as well.
  std::string Get(const std::string& rel) const {
    std::ifstream in(dir_ / rel, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Every name in a folder of the folder, hidden ones too, sorted.
  std::vector<std::string> Names(const std::string& rel = {}) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(rel.empty() ? dir_ : dir_ / rel)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory lists its entries in no fixed order. Sorted by bytes, names with a leading dot
    // come first and capitals come before small letters.
    std::sort(names.begin(), names.end());
    return names;
  }

  mode_t ModeOf(const std::string& rel) const {
    struct stat info {};
    EXPECT_EQ(lstat((dir_ / rel).c_str(), &info), 0) << rel;
    // Drops the file type and keeps the permission bits with setuid, setgid and sticky, so 0100640
    // becomes 0640.
    return info.st_mode & 07777;
  }

  // The stamp as it stands on disk now, made without a scan. The hash is the caller's own and need
  // not fit the content, which lets a test see whether a scan took it over or read the file.
  FileStamp StampOf(const std::string& rel, std::string hash) const {
    struct stat info {};
    EXPECT_EQ(lstat((dir_ / rel).c_str(), &info), 0) << rel;
    return {.path = rel,
            .size = static_cast<std::int64_t>(info.st_size),
            .modifiedNs = info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec,
            .changedNs = info.st_ctim.tv_sec * 1'000'000'000LL + info.st_ctim.tv_nsec,
            .inode = info.st_ino,
            .hash = std::move(hash)};
  }

  // Parent of both folders, so "../outside" leads out of dir_ to a real place, and removing this
  // one folder clears everything.
  fs::path root_;
  fs::path dir_;
  fs::path outside_;
};

// ---- Scan: what is listed, how, and what is passed over

struct Listed {
  std::string path;
  // When false, the scan has to list the path with an empty hash and give no stamp for it.
  bool readable = true;
  std::string bytes;  // of a readable file: its hash must be of these
};

struct ScanRow {
  std::string name;
  // Fills the folder before it is opened. An ASSERT inside ends just this function, so the test
  // checks for a fatal failure after calling it.
  std::function<void(const fs::path& dir, const fs::path& outside)> make;
  std::vector<Listed> listed;  // in path order
  // A hidden folder counts once, whatever it holds: ".hidden", ".git", "Work/.a.txt.swp" and
  // "Work/sub/.deep" make 4, though .git has two files below it.
  std::size_t hidden = 0;
};

std::ostream& operator<<(std::ostream& out, const ScanRow& row) {
  return out << row.name;
}

// Leaves a socket entry in the folder: bind creates it, and closing the descriptor does not remove
// it.
void PutSocket(const fs::path& file) {
  fs::create_directories(file.parent_path());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a short fixed array, so a long temporary folder could overflow it. The strict
  // comparison leaves room for the final null.
  ASSERT_LT(file.string().size(), sizeof address.sun_path);
  std::strncpy(address.sun_path, file.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  close(fd);
}

// The listing is compared by position, so each row is in byte order of the paths: "Work/1/2/3/4/5"
// stands before "Work/1/2/3/4/c.txt" because '5' sorts before 'c', and capitals come before small
// letters.
const ScanRow kScanRows[] = {
    {"file_in_a_category_folder",
     [](const fs::path& dir, const fs::path&) {
       PutFile(dir / "Work/b.txt", "B");
       PutFile(dir / "Work/a.txt", "A");
       PutFile(dir / "Home/c.txt", "");
     },
     {{"Home/c.txt", true, ""}, {"Work/a.txt", true, "A"}, {"Work/b.txt", true, "B"}},
     0},
    {"file_at_the_top",
     [](const fs::path& dir, const fs::path&) { PutFile(dir / "loose.txt", "top"); },
     {{"loose.txt", true, "top"}},
     0},
    {"hidden_files_and_folders_counted_not_listed",
     [](const fs::path& dir, const fs::path&) {
       PutFile(dir / ".hidden", "h");
       PutFile(dir / ".git/config", "c");
       PutFile(dir / ".git/objects/x", "x");
       PutFile(dir / "Work/.a.txt.swp", "s");
       PutFile(dir / "Work/a.txt", "A");
       PutFile(dir / "Work/sub/.deep", "d");
     },
     {{"Work/a.txt", true, "A"}},
     4},
    {"deeper_folders_walked_four_levels",
     [](const fs::path& dir, const fs::path&) {
       PutFile(dir / "Work/sub/b.txt", "B");
       PutFile(dir / "Work/1/2/3/4/c.txt", "C");
       // One level too deep: the walk goes four folders below Work, so the folder "5" is listed
       // itself as unreadable and d.txt does not appear.
       PutFile(dir / "Work/1/2/3/4/5/d.txt", "D");
     },
     {{"Work/1/2/3/4/5", false, ""},
      {"Work/1/2/3/4/c.txt", true, "C"},
      {"Work/sub/b.txt", true, "B"}},
     0},
    {"link_to_a_file_outside",
     [](const fs::path& dir, const fs::path& outside) {
       PutFile(outside / "secret.txt", "secret");
       fs::create_directories(dir / "Work");
       // The target could be read without trouble, so a hash in the result would mean the scan had
       // followed the link.
       fs::create_symlink(outside / "secret.txt", dir / "Work/a.txt");
       fs::create_symlink(outside / "secret.txt", dir / "top.txt");
     },
     {{"Work/a.txt", false, ""}, {"top.txt", false, ""}},
     0},
    {"link_to_a_file_inside",
     [](const fs::path& dir, const fs::path&) {
       PutFile(dir / "Work/a.txt", "A");
       // The target is relative to the link's own folder, so this link is valid and stays inside.
       // It is still unreadable: being a link decides, not where it leads.
       fs::create_symlink("a.txt", dir / "Work/b.txt");
     },
     {{"Work/a.txt", true, "A"}, {"Work/b.txt", false, ""}},
     0},
    {"link_to_a_folder",
     [](const fs::path& dir, const fs::path& outside) {
       PutFile(outside / "Other/x.txt", "X");
       // Listed as one unreadable entry, with nothing of the folder behind it, both at the top and
       // below a category folder.
       fs::create_directory_symlink(outside / "Other", dir / "Linked");
       PutFile(dir / "Work/a.txt", "A");
       fs::create_directory_symlink(outside / "Other", dir / "Work/sub");
     },
     {{"Linked", false, ""}, {"Work/a.txt", true, "A"}, {"Work/sub", false, ""}},
     0},
    {"fifo_never_opened",
     [](const fs::path& dir, const fs::path&) {
       fs::create_directories(dir / "Work");
       // Opening a fifo for reading waits until someone opens it for writing. A scan that opened
       // it the ordinary way would hang here rather than fail.
       ASSERT_EQ(mkfifo((dir / "Work/pipe.txt").c_str(), 0600), 0);
       ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
     },
     {{"Work/pipe.txt", false, ""}, {"pipe", false, ""}},
     0},
    {"socket",
     [](const fs::path& dir, const fs::path&) { PutSocket(dir / "Work/s.txt"); },
     {{"Work/s.txt", false, ""}},
     0},
    {"file_larger_than_the_longest_memo",
     [](const fs::path& dir, const fs::path&) {
       // One byte over the limit and exactly at it: the first is listed unread, the second is
       // hashed as 4194304 zero bytes.
       PutSparse(dir / "Work/big.txt", kFileLimit + 1);
       PutSparse(dir / "Work/edge.txt", kFileLimit);
     },
     {{"Work/big.txt", false, ""}, {"Work/edge.txt", true, std::string(kFileLimit, '\0')}},
     0},
    {"empty_folders",
     [](const fs::path& dir, const fs::path&) { fs::create_directories(dir / "Work/sub"); },
     {},
     0},
};

// SyncFolderTest takes no parameter, so the row comes in through the separate interface and the
// folders are still made afresh for each row.
class ScanTable : public SyncFolderTest, public ::testing::WithParamInterface<ScanRow> {};

TEST_P(ScanTable, ListsAndPassesOver) {
  const ScanRow& row = GetParam();
  row.make(dir_, outside_);
  // An ASSERT that fails in make returns from make alone; without this line the test would go on
  // with a half-made folder.
  ASSERT_FALSE(HasFatalFailure());
  const auto folder = OpenNotes();
  ASSERT_TRUE(folder);

  // With no earlier stamps the scan has no hash to take over, so the hashes below come from
  // reading.
  const Result<FolderScan> scan = folder->Scan({});
  ASSERT_TRUE(scan.Ok()) << scan.Reason();
  std::vector<std::string> stampPaths;
  // Has to stop the test when it fails, since the loop indexes the files by the row's length.
  ASSERT_EQ(scan.Value().side.files.size(), row.listed.size());
  for (std::size_t i = 0; i < row.listed.size(); ++i) {
    const FolderFile& file = scan.Value().side.files[i];
    const Listed& want = row.listed[i];
    EXPECT_EQ(file.path, want.path);
    EXPECT_EQ(file.readable, want.readable) << file.path;
    EXPECT_EQ(file.hash, want.readable ? HashOf(want.bytes) : "") << file.path;
    if (want.readable) {
      stampPaths.push_back(want.path);
    }
  }
  std::vector<std::string> stamped;
  // Stamps cover the readable files and no others, in the same order. Their hashes are checked
  // against the bytes on disk, not against the row.
  for (const FileStamp& stamp : scan.Value().stamps) {
    stamped.push_back(stamp.path);
    EXPECT_EQ(stamp.hash, HashOf(Get(stamp.path))) << stamp.path;
  }
  EXPECT_EQ(stamped, stampPaths);
  EXPECT_EQ(scan.Value().hiddenSkipped, row.hidden);
}

INSTANTIATE_TEST_SUITE_P(Folder, ScanTable, ::testing::ValuesIn(kScanRows),
                         [](const auto& row) { return row.param.name; });

TEST_F(SyncFolderTest, AnUnchangedStampKeepsItsHashUnread) {
  Put("Work/a.txt", "first text");
  // "sentinel" is not the hash of the text, so finding it in the scan shows that the hash was
  // taken from the stamp.
  const FileStamp before = StampOf("Work/a.txt", "sentinel");
  const auto folder = OpenNotes();
  ASSERT_TRUE(folder);

  const Result<FolderScan> kept = folder->Scan({before});
  ASSERT_TRUE(kept.Ok()) << kept.Reason();
  ASSERT_EQ(kept.Value().side.files.size(), 1u);
  EXPECT_EQ(kept.Value().side.files[0].hash, "sentinel");
  EXPECT_EQ(kept.Value().stamps, std::vector<FileStamp>{before});

  // Ten bytes become sixteen, so the size differs even when both writes fall into one tick of the
  // file system's clock.
  Put("Work/a.txt", "the text changed");
  const Result<FolderScan> read = folder->Scan({before});
  ASSERT_TRUE(read.Ok()) << read.Reason();
  ASSERT_EQ(read.Value().side.files.size(), 1u);
  EXPECT_EQ(read.Value().side.files[0].hash, HashOf("the text changed"));
  ASSERT_EQ(read.Value().stamps.size(), 1u);
  EXPECT_EQ(read.Value().stamps[0].hash, HashOf("the text changed"));
}

// A file written moments ago can change again with the same size and the same recorded time, and a
// stamp could not tell. Its change time is therefore given as UnsettledChange, which the next scan
// must not match.
TEST_F(SyncFolderTest, AFileJustChangedGetsAStampTheNextScanDoesNotTrust) {
  Put("Work/a.txt", "A");
  const auto folder = OpenNotes();
  ASSERT_TRUE(folder);
  Result<FolderScan> first = folder->Scan({});
  ASSERT_TRUE(first.Ok()) << first.Reason();
  ASSERT_EQ(first.Value().stamps.size(), 1u);
  FileStamp stamp = first.Value().stamps[0];
  EXPECT_EQ(stamp.changedNs, UnsettledChange);

  // The stamp is handed back with a false hash. Were it trusted, the second scan would answer
  // "sentinel" and not the hash of "A".
  stamp.hash = "sentinel";
  const Result<FolderScan> second = folder->Scan({stamp});
  ASSERT_TRUE(second.Ok()) << second.Reason();
  ASSERT_EQ(second.Value().side.files.size(), 1u);
  EXPECT_EQ(second.Value().side.files[0].hash, HashOf("A"));
}

// Without the lock a temporary file may belong to a sync still at work, so the first scan must
// leave all three and count them as hidden. With the lock held, the two .orlisk-tmp- files go,
// while the .orlisk-move- file stays because it stands for a file being moved.
TEST_F(SyncFolderTest, ScanRemovesAKilledSyncsTemporaryFilesOnlyUnderTheLock) {
  Put(".orlisk-tmp-0123456789ab", "part of a marker");
  Put("Work/.orlisk-tmp-ba9876543210", "part of a memo");
  Put("Work/.orlisk-move-ba9876543210", "a file on its way");
  Put("Work/a.txt", "A");
  const auto folder = OpenNotes();
  ASSERT_TRUE(folder);

  const Result<FolderScan> unlocked = folder->Scan({});
  ASSERT_TRUE(unlocked.Ok()) << unlocked.Reason();
  EXPECT_EQ(unlocked.Value().hiddenSkipped, 3u);
  // The temporary file, the moved one and a.txt: nothing was removed yet.
  EXPECT_EQ(Names("Work").size(), 3u);

  ASSERT_TRUE(folder->Lock().Ok());
  const Result<FolderScan> locked = folder->Scan({});
  ASSERT_TRUE(locked.Ok()) << locked.Reason();
  EXPECT_EQ(locked.Value().hiddenSkipped, 2u);  // the lock file and the file on its way
  EXPECT_EQ(Names(), (std::vector<std::string>{std::string(LockName), "Work"}));
  EXPECT_EQ(Names("Work"), (std::vector<std::string>{".orlisk-move-ba9876543210", "a.txt"}));
  ASSERT_EQ(locked.Value().side.files.size(), 1u);
  EXPECT_EQ(locked.Value().side.files[0].path, "Work/a.txt");
}

// ---- Read, Write, Move, Remove

TEST_F(SyncFolderTest, ReadGivesARegularFileAndNothingThroughALink) {
  Put("Work/a.txt", "text\r\nmore");
  PutFile(outside_ / "Other/x.txt", "outside");
  fs::create_directory_symlink(outside_ / "Other", dir_ / "Linked");
  fs::create_symlink(outside_ / "Other/x.txt", dir_ / "Work/x.txt");
  PutSparse(dir_ / "Work/big.txt", kFileLimit + 1);
  const auto folder = OpenNotes();
  ASSERT_TRUE(folder);

  EXPECT_EQ(folder->Read("Work/a.txt"), std::string("text\r\nmore"));
  // Each path fails in its own way: a linked folder on the way, a link at the end, one byte too
  // many, no such file, a folder, and a path that climbs out. The files behind the two links exist
  // and are readable.
  for (const std::string path : {"Linked/x.txt", "Work/x.txt", "Work/big.txt", "Work/none.txt",
                                 "Work", "../outside/Other/x.txt"}) {
    const Result<std::string> read = folder->Read(path);
    EXPECT_FALSE(read.Ok()) << path;
    if (!read.Ok()) {
      EXPECT_EQ(read.Kind(), ErrorKind::Folder) << path;
    }
  }
}

TEST_F(SyncFolderTest, WriteMakesANewFileAndItsFolder) {
  const auto folder = OpenNotes();
  ASSERT_TRUE(folder);
  // true asks for a new file; the tests below pass false where an old one may be replaced.
  ASSERT_TRUE(folder->Write("Work/a.txt", "new text", true).Ok());

  EXPECT_EQ(Get("Work/a.txt"), "new text");
  EXPECT_EQ(ModeOf("Work"), 0700u);
  EXPECT_EQ(ModeOf("Work/a.txt"), 0600u);
  // The exact list also shows that no temporary file stayed behind, here and in the tests that
  // follow.
  EXPECT_EQ(Names("Work"), std::vector<std::string>{"a.txt"});
}

TEST_F(SyncFolderTest, WriteReplacesByRenameKeepingTheMode) {
  Put("Work/a.txt", "old text");
  // 0640 differs from the 0600 a new file gets, so finding it afterwards means the mode was
  // carried over from the old file.
  fs::permissions(dir_ / "Work/a.txt", fs::perms(0640));
  // The new file is made while the old one still exists, so the two cannot share an inode number.
  // An equal number would mean the old file was overwritten in place, where a failure could leave
  // it half written.
  const std::uint64_t oldInode = StampOf("Work/a.txt", {}).inode;
  const auto folder = OpenNotes();
  ASSERT_TRUE(folder);
  ASSERT_TRUE(folder->Write("Work/a.txt", "new text", false).Ok());

  EXPECT_EQ(Get("Work/a.txt"), "new text");
  EXPECT_EQ(ModeOf("Work/a.txt"), 0640u);
  EXPECT_NE(StampOf("Work/a.txt", {}).inode, oldInode);  // a new file put in its place
  EXPECT_EQ(Names("Work"), std::vector<std::string>{"a.txt"});
}

TEST_F(SyncFolderTest, WriteOfANewFileNeverReplacesOne) {
  Put("Work/a.txt", "old text");
  const auto folder = OpenNotes();
  ASSERT_TRUE(folder);
  const Status status = folder->Write("Work/a.txt", "new text", true);

  ASSERT_FALSE(status.Ok());
  EXPECT_EQ(status.Kind(), ErrorKind::Folder);
  // The message has to carry the full path, so that a user can find the file in question.
  EXPECT_NE(status.Reason().find((dir_ / "Work/a.txt").string()), std::string::npos)
      << status.Reason();
  EXPECT_EQ(Get("Work/a.txt"), "old text");
  EXPECT_EQ(Names("Work"), std::vector<std::string>{"a.txt"});
}

// The file size limit makes the write fail part way, as a full disk would; in a child, so the
// limit binds nothing else.
TEST_F(SyncFolderTest, AWriteThatFailsLeavesTheOldFileAndNoTemporaryFile) {
  Put("Work/a.txt", "old text");
  const auto folder = OpenNotes();
  ASSERT_TRUE(folder);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Going over the limit raises SIGXFSZ, which ends a process by default. Ignored, it lets the
    // write return EFBIG for the code under test to handle.
    signal(SIGXFSZ, SIG_IGN);
    // Four bytes for a text of 28, as both the soft and the hard limit. The folder was opened
    // before the fork, so the limit meets nothing but the write and its clean-up.
    const rlimit limit{4, 4};
    setrlimit(RLIMIT_FSIZE, &limit);
    const Status status = folder->Write("Work/a.txt", "a text longer than the limit", false);
    const bool said = !status.Ok() && status.Kind() == ErrorKind::Folder &&
                      status.Reason().find(std::strerror(EFBIG)) != std::string::npos;
    // _exit leaves without the fixture's TearDown or GoogleTest's own ending; the parent still
    // needs the folder and reports the result.
    _exit(said ? 0 : 1);
  }
  int waited = 0;
  ASSERT_EQ(waitpid(child, &waited, 0), child);
  EXPECT_TRUE(WIFEXITED(waited) && WEXITSTATUS(waited) == 0)
      << "the write did not fail with the system's word";
  EXPECT_EQ(Get("Work/a.txt"), "old text");
  EXPECT_EQ(Names("Work"), std::vector<std::string>{"a.txt"});
}

// A full disk, made by a small tmpfs in a mount namespace of the child's own, so nothing else
// sees it and it goes with the child.
TEST_F(SyncFolderTest, AFullDiskIsAFailureSayingSo) {
  // The exit code for "could not mount", kept apart from 1 to 3, which stand for failures, so that
  // the parent can skip rather than fail.
  constexpr int kNoMount = 77;
  const fs::path small = root_ / "small";
  fs::create_directory(small);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The order matters. The child first gets a mount namespace of its own, then makes all its
    // mounts private, since a shared "/" would pass the new mount on to the parent; the 64 KiB
    // tmpfs comes last.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
      _exit(kNoMount);
    }
    PutFile(small / "Work/a.txt", "old text");
    auto opened = SyncFolder::Open(small, false);
    if (!opened.Ok()) {
      _exit(1);
    }
    // 256 KiB cannot fit into 64 KiB, so the disk fills during the write, after the small old file
    // found its place.
    const Status status = opened.Value()->Write("Work/a.txt", std::string(256 * 1024, 'x'), false);
    if (status.Ok() || status.Kind() != ErrorKind::Folder ||
        status.Reason().find(std::strerror(ENOSPC)) == std::string::npos) {
      _exit(2);
    }
    // Checked in the child, because the parent does not see this tmpfs and would find an empty
    // folder. One name left in Work means no temporary file remains.
    std::ifstream in(small / "Work/a.txt", std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto names = std::distance(fs::directory_iterator(small / "Work"), {});
    _exit(kept == "old text" && names == 1 ? 0 : 3);
  }
  int waited = 0;
  ASSERT_EQ(waitpid(child, &waited, 0), child);
  ASSERT_TRUE(WIFEXITED(waited));
  if (WEXITSTATUS(waited) == kNoMount) {
    GTEST_SKIP() << "a full disk needs a tmpfs mounted in a mount namespace of the test's own "
                    "(root with CAP_SYS_ADMIN)";
  }
  // The codes with a message of their own come first; the last line catches the rest, such as 1
  // for a folder that did not open.
  EXPECT_NE(WEXITSTATUS(waited), 2) << "the write did not fail saying the disk is full";
  EXPECT_NE(WEXITSTATUS(waited), 3) << "the old file was changed or a temporary file was left";
  EXPECT_EQ(WEXITSTATUS(waited), 0);
}

TEST_F(SyncFolderTest, NothingIsWrittenOutsideTheFolder) {
  fs::create_directory_symlink(outside_, dir_ / "Linked");
  const auto folder = OpenNotes();
  ASSERT_TRUE(folder);
  // Besides links and "..", the list has forms that are easy to miss: an absolute path, which
  // replaces the folder when joined with the / operator, an empty one, a path ending in a slash
  // with no file name, and "." or an empty step in the middle.
  for (const std::string path : {"../outside/a.txt", "/tmp/a.txt", "Linked/a.txt", "Work/sub/a.txt",
                                 "", "Work/", "/", "Work/..", "./a.txt", "..", "Work//a.txt"}) {
    const Status status = folder->Write(path, "x", false);
    EXPECT_FALSE(status.Ok()) << path;
    if (!status.Ok()) {
      EXPECT_EQ(status.Kind(), ErrorKind::Folder) << path;
    }
  }
  EXPECT_TRUE(fs::is_empty(outside_));
  // No "Work" either: a refused path is turned down before any folder is made for it.
  EXPECT_EQ(Names(), std::vector<std::string>{"Linked"});
}

TEST_F(SyncFolderTest, MoveNeverReplacesAnotherFile) {
  Put("Work/a.txt", "A");
  Put("Work/b.txt", "B");
  // A second name for the same inode. The system's rename does nothing and reports success when
  // both names are one file, so a move resting on it alone would claim to have worked with a.txt
  // still there.
  ASSERT_EQ(link((dir_ / "Work/a.txt").c_str(), (dir_ / "Work/same.txt").c_str()), 0);
  const auto folder = OpenNotes();
  ASSERT_TRUE(folder);

  // Another name of the same file is another file on a folder that tells case apart.
  for (const std::string target : {"Work/b.txt", "Work/same.txt"}) {
    const Status status = folder->Move("Work/a.txt", target);
    ASSERT_FALSE(status.Ok()) << target;
    EXPECT_EQ(status.Kind(), ErrorKind::Folder);
  }
  EXPECT_EQ(Get("Work/a.txt"), "A");
  EXPECT_EQ(Get("Work/b.txt"), "B");
  EXPECT_EQ(Names("Work"), (std::vector<std::string>{"a.txt", "b.txt", "same.txt"}));
}

TEST_F(SyncFolderTest, MoveToANewFolderRemovesTheFolderLeftEmpty) {
  Put("Old/a.txt", "A");
  Put("Old/b.txt", "B");
  const auto folder = OpenNotes();
  ASSERT_TRUE(folder);

  // Old still holds b.txt after this and has to stay; the second move empties it, and then it
  // goes.
  ASSERT_TRUE(folder->Move("Old/a.txt", "New/a2.txt").Ok());
  EXPECT_EQ(Get("New/a2.txt"), "A");
  EXPECT_EQ(ModeOf("New"), 0700u);
  EXPECT_EQ(Names("Old"), std::vector<std::string>{"b.txt"});

  ASSERT_TRUE(folder->Move("Old/b.txt", "New/b.txt").Ok());
  EXPECT_EQ(Names(), std::vector<std::string>{"New"});
  EXPECT_EQ(Names("New"), (std::vector<std::string>{"a2.txt", "b.txt"}));
  EXPECT_EQ(Get("New/b.txt"), "B");

  // The source is gone along with its folder, which must be a reported failure and not a move of
  // nothing.
  const Status missing = folder->Move("Old/b.txt", "New/c.txt");
  ASSERT_FALSE(missing.Ok());
  EXPECT_EQ(missing.Kind(), ErrorKind::Folder);
}

TEST_F(SyncFolderTest, RemoveTakesTheFolderLeftEmpty) {
  Put("Work/a.txt", "A");
  Put("Work/b.txt", "B");
  Put("loose.txt", "top");
  const auto folder = OpenNotes();
  ASSERT_TRUE(folder);

  ASSERT_TRUE(folder->Remove("Work/a.txt").Ok());
  EXPECT_EQ(Names("Work"), std::vector<std::string>{"b.txt"});
  ASSERT_TRUE(folder->Remove("Work/b.txt").Ok());
  // The last file at the top leaves the notes folder itself empty. That folder is never taken
  // away, unlike Work, as the checks below show.
  ASSERT_TRUE(folder->Remove("loose.txt").Ok());
  EXPECT_TRUE(fs::is_empty(dir_));

  const Status missing = folder->Remove("Work/a.txt");
  ASSERT_FALSE(missing.Ok());
  EXPECT_EQ(missing.Kind(), ErrorKind::Folder);
  EXPECT_TRUE(fs::exists(dir_));
}

// ---- The marker

TEST_F(SyncFolderTest, MarkerRoundTrip) {
  const auto folder = OpenNotes();
  ASSERT_TRUE(folder);
  // A missing marker is a success with no value. MalformedMarker holds the other side: a marker
  // that cannot be understood is a failure.
  EXPECT_EQ(folder->ReadMarker(), std::optional<std::string>());

  const std::string token = NewToken();
  // Two tokens made in a row have to differ, so a new marker can be told from an earlier one.
  EXPECT_EQ(token.size(), 32u);
  EXPECT_NE(NewToken(), token);
  ASSERT_TRUE(folder->WriteMarker(token).Ok());
  // The exact bytes of the file, a version line and the token line, both ending in a line feed;
  // the malformed rows below are departures from this form.
  EXPECT_EQ(Get(std::string(MarkerName)), "orlisk-sync 1\n" + token + "\n");
  EXPECT_EQ(folder->ReadMarker(), std::optional<std::string>(token));

  const std::string again = NewToken();
  ASSERT_TRUE(folder->WriteMarker(again).Ok());
  EXPECT_EQ(folder->ReadMarker(), std::optional<std::string>(again));
  EXPECT_EQ(Names(), std::vector<std::string>{std::string(MarkerName)});

  // A text that is no token is refused before the file is touched, so the earlier marker can still
  // be read.
  EXPECT_FALSE(folder->WriteMarker("not a token").Ok());
  EXPECT_EQ(folder->ReadMarker(), std::optional<std::string>(again));
}

struct MarkerRow {
  std::string name;
  // Puts something in the marker's place; outside is there for the row whose marker is a link.
  std::function<void(const fs::path& marker, const fs::path& outside)> make;
};

std::ostream& operator<<(std::ostream& out, const MarkerRow& row) {
  return out << row.name;
}

// 32 small hexadecimal digits, a token of the right form, so a row that uses it is wrong for
// another reason.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

MarkerRow TextRow(std::string name, std::string text) {
  // text is captured by copy, because the function runs long after TextRow has returned.
  return {std::move(name), [text](const fs::path& marker, const fs::path&) {
            std::ofstream(marker, std::ios::binary) << text;
          }};
}

// Each text row departs from the good form in one respect: an empty or short file, another
// version, a missing last line feed, capital digits, a short token, a further line, or CR LF line
// ends.
const MarkerRow kMarkerRows[] = {
    TextRow("empty", ""),
    TextRow("first_line_only", "orlisk-sync 1\n"),
    TextRow("newer_version", std::string("orlisk-sync 2\n") + kToken + "\n"),
    TextRow("no_final_line_feed", std::string("orlisk-sync 1\n") + kToken),
    TextRow("capital_digits", "orlisk-sync 1\n0123456789ABCDEF0123456789ABCDEF\n"),
    TextRow("short_token", "orlisk-sync 1\n0123456789abcdef\n"),
    TextRow("a_line_more", std::string("orlisk-sync 1\n") + kToken + "\nmore\n"),
    TextRow("crlf", std::string("orlisk-sync 1\r\n") + kToken + "\r\n"),
    {"a_folder", [](const fs::path& marker, const fs::path&) { fs::create_directory(marker); }},
    {"a_link_to_a_good_marker",
     [](const fs::path& marker, const fs::path& outside) {
       // The content is a valid marker, so the refusal can come from nothing but the link.
       std::ofstream(outside / "marker", std::ios::binary)
           << std::string("orlisk-sync 1\n") + kToken + "\n";
       fs::create_symlink(outside / "marker", marker);
     }},
    {"a_fifo", [](const fs::path& marker, const fs::path&) { mkfifo(marker.c_str(), 0600); }},
};

class MalformedMarker : public SyncFolderTest, public ::testing::WithParamInterface<MarkerRow> {};

TEST_P(MalformedMarker, IsAFailureNotAMissingMarker) {
  GetParam().make(dir_ / MarkerName, outside_);
  const auto folder = OpenNotes();
  ASSERT_TRUE(folder);
  const Result<std::optional<std::string>> marker = folder->ReadMarker();
  // Read as "no marker", such a folder would pass for one that was never synced. The fifo row also
  // shows that reading does not wait for a writer.
  ASSERT_FALSE(marker.Ok());
  EXPECT_EQ(marker.Kind(), ErrorKind::Folder);
  EXPECT_NE(marker.Reason().find(std::string(MarkerName)), std::string::npos) << marker.Reason();
}

INSTANTIATE_TEST_SUITE_P(Folder, MalformedMarker, ::testing::ValuesIn(kMarkerRows),
                         [](const auto& row) { return row.param.name; });

// ---- Open and the lock

TEST_F(SyncFolderTest, OpenMakesAMissingFolderOnlyWhenAsked) {
  // Has to come before the call that makes the folder, while it is still missing.
  EXPECT_FALSE(SyncFolder::Open(root_ / "new", false).Ok());
  const auto made = SyncFolder::Open(root_ / "new", true);
  ASSERT_TRUE(made.Ok()) << made.Reason();
  EXPECT_EQ(made.Value()->Path(), root_ / "new");
  EXPECT_TRUE(fs::is_directory(root_ / "new"));
  EXPECT_EQ(fs::status(root_ / "new").permissions(), fs::perms(0700));

  PutFile(root_ / "file", "f");
  fs::create_directory_symlink(outside_, root_ / "linked");
  // Just the last folder of a path is made, so "missing/new" fails. "linked/" is there because a
  // trailing slash makes the system follow the link, which would hide that it is one.
  for (const fs::path& path : {root_ / "missing/new", root_ / "file", root_ / "linked",
                               root_ / "linked/", root_ / "file/new"}) {
    const auto opened = SyncFolder::Open(path, true);
    EXPECT_FALSE(opened.Ok()) << path;
    if (!opened.Ok()) {
      EXPECT_EQ(opened.Kind(), ErrorKind::Folder) << path;
    }
  }
  // The failed attempt must not leave the parent behind.
  EXPECT_FALSE(fs::exists(root_ / "missing"));
}

// Both objects live in one process, so the lock has to hold between two openings of the folder and
// not merely between processes, as a classic fcntl record lock would.
TEST_F(SyncFolderTest, ASecondLockIsRefusedUntilTheFirstIsGone) {
  auto first = OpenNotes();
  const auto second = OpenNotes();
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->Lock().Ok());
  EXPECT_TRUE(first->Lock().Ok());  // held already

  const Status refused = second->Lock();
  ASSERT_FALSE(refused.Ok());
  EXPECT_EQ(refused.Kind(), ErrorKind::Folder);
  EXPECT_NE(refused.Reason().find("another sync is using the folder"), std::string::npos)
      << refused.Reason();
  EXPECT_EQ(ModeOf(std::string(LockName)), 0600u);

  // Destroying the object gives the lock back; no call to unlock is needed.
  first.reset();
  EXPECT_TRUE(second->Lock().Ok());
}

TEST_F(SyncFolderTest, TheLockOfAKilledProcessIsFree) {
  // The child reports through this pipe that it has the lock. Without it the parent could try
  // first and take the lock itself.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    auto opened = SyncFolder::Open(dir_, false);
    if (!opened.Ok() || !opened.Value()->Lock().Ok()) {
      _exit(1);
    }
    const char byte = 'L';
    if (write(ready[1], &byte, 1) != 1) {
      _exit(1);
    }
    // Keeps the lock until the kill. pause returns after a handled signal, hence the loop.
    for (;;) {
      pause();
    }
  }
  // With the parent's write end closed, a child that exits without writing makes the read return
  // 0; otherwise the read would wait forever.
  close(ready[1]);
  char byte = 0;
  const ssize_t got = read(ready[0], &byte, 1);
  close(ready[0]);
  const auto folder = OpenNotes();
  if (got != 1 || !folder) {
    // The child would never end by itself, so it is killed and reaped before the test gives up.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    FAIL() << "the child did not take the lock";
  }

  const Status held = folder->Lock();
  // An EXPECT, so that a failure here still reaches the kill below.
  EXPECT_FALSE(held.Ok());
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int waited = 0;
  // Once the child is reaped its descriptors are closed, and the lock with them, so the next
  // attempt does not race with its end.
  ASSERT_EQ(waitpid(child, &waited, 0), child);
  ASSERT_TRUE(WIFSIGNALED(waited));
  const Status taken = folder->Lock();
  EXPECT_TRUE(taken.Ok()) << taken.Reason();
}

TEST_F(SyncFolderTest, AFileLockBesideAnotherFile) {
  const fs::path lockFile = root_ / "memos.db.sync-lock";
  // The second argument names in the message what is in use, as the whole text compared below
  // shows.
  Result<FileLock> first = FileLock::Take(lockFile, "the archive");
  ASSERT_TRUE(first.Ok()) << first.Reason();
  const Result<FileLock> second = FileLock::Take(lockFile, "the archive");
  ASSERT_FALSE(second.Ok());
  EXPECT_EQ(second.Reason(), lockFile.string() + ": another sync is using the archive");

  // Two moves in turn: the object moved from must not release the lock, and it is free once the
  // last holder, gone, leaves its block.
  FileLock moved = std::move(first).Value();  // the lock goes with the object
  EXPECT_FALSE(FileLock::Take(lockFile, "the archive").Ok());
  { const FileLock gone = std::move(moved); }
  EXPECT_TRUE(FileLock::Take(lockFile, "the archive").Ok());

  fs::create_symlink(lockFile, root_ / "linked.lock");
  // The lock taken in the check above was a temporary and is free again, so this refusal is due to
  // the link.
  EXPECT_FALSE(FileLock::Take(root_ / "linked.lock", "the archive").Ok());
}

}  // namespace
}  // namespace orlisk::sync
