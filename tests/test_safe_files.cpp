// Files the program writes are replaced only when the new bytes are all on
// disk (mode and symbolic links kept); host file commands take exactly one
// path; open refuses what is not a regular file of sensible size.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fileio/file_access_seam.h"
#include "program.h"
#include "support.h"

namespace {

using jtest::HostTest;
using jtest::JcadPath;

using jtest::ReadAll;
using jtest::WriteAll;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }


unsigned ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (unsigned)(st.st_mode & 07777) : 0u;
}

// Files of the folder other than the ones named.
std::vector<std::string> Others(const std::string& dir, const std::vector<std::string>& known) {
  std::vector<std::string> out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    bool listed = false;
    for (const std::string& k : known) listed = listed || k == n;
    if (!listed) out.push_back(n);
  }
  closedir(d);
  return out;
}

class SafeFiles : public HostTest {
 protected:
  std::string File(const std::string& name) const { return PublicDir() + "/" + name; }
  // A box, a circle and a recorded preview: something in every kind of file.
  void AddModel() {
    AddBox("box", ON_3dPoint(0, 0, 0), ON_3dPoint(1, 2, 3));
    AddCircle("circle", ON_3dPoint(5, 0, 0), 1.5);
  }
};

// Writes whose bytes cannot all reach the disk (a file-size limit) leave
// the file they were to replace byte for byte, and no stray file behind.
TEST_F(SafeFiles, AFailedWriteLeavesTheOldFile) {
  AddModel();
  struct Target {
    const char* name;
    std::string line;  // the host line that writes it; empty: the history
  } targets[] = {
      {"history.txt", ""}, {"model.jcd", "Save "}, {"model.step", "Export "}, {"model.igs", "Export "}, {"model.brep", "Export "},
      {"model.stl", "Export "}, {"model.obj", "Export "}, {"view.svg", "ViewImage "},
  };
  // The old files: larger than the limit set below, and not what the
  // program writes.
  const std::string old_bytes = "old contents\n" + std::string(8192, 'x');
  std::vector<std::string> names;
  for (const Target& t : targets) {
    WriteAll(File(t.name), old_bytes);
    names.push_back(t.name);
  }
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // A history longer than the limit.
  ASSERT_EQ(Run({"List", "List", "List"}), 0);
  std::vector<std::string> outputs;
  for (const Target& t : targets) {
    std::string err;
    if (t.line.empty()) {
      EXPECT_FALSE(Host().WriteHistory(File(t.name), &err));
      outputs.push_back(err);
    } else {
      Host().ClearOutput();
      Run({(t.line + File(t.name) + " => failure").c_str()});
      outputs.push_back(Output());
    }
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
  for (size_t i = 0; i < std::size(targets); i++) {
    SCOPED_TRACE(targets[i].name);
    EXPECT_TRUE(ReadAll(File(targets[i].name)) == old_bytes);
    EXPECT_TRUE(Contains(outputs[i], File(targets[i].name))) << outputs[i];
    // The engine's STEP writer gives no reason.
    EXPECT_TRUE(Contains(outputs[i], "File too large") || Contains(outputs[i], "could not be written")) << outputs[i];
  }
  EXPECT_EQ(Others(PublicDir(), names), std::vector<std::string>());
  // Without the limit each of them is written.
  for (const Target& t : targets) {
    if (t.line.empty()) continue;
    SCOPED_TRACE(t.name);
    EXPECT_EQ(Run({(t.line + File(t.name)).c_str()}), 0) << Output();
    EXPECT_FALSE(ReadAll(File(t.name)) == old_bytes);
  }
}

// A file of the target's name with ".part" added is someone's file: it stays.
// The mode of a replaced file stays; a new file gets 0644 less the umask; a
// symbolic link stays a link and the file it points to is replaced.
TEST_F(SafeFiles, ReplacedFilesKeepModeLinksAndNeighbours) {
  AddModel();
  const mode_t old_mask = umask(022);
  for (const char* name : {"model.jcd", "model.stl", "model.step", "view.svg"}) {
    SCOPED_TRACE(name);
    const std::string target = File(name);
    const std::string verb = Contains(name, ".jcd") ? "Save " : Contains(name, ".svg") ? "ViewImage " : "Export ";
    WriteAll(target + ".part", "someone's notes");
    ASSERT_EQ(Run({(verb + target).c_str()}), 0) << Output();
    EXPECT_EQ(ReadAll(target + ".part"), "someone's notes");
    EXPECT_EQ(ModeOf(target), 0644u);

    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    ASSERT_EQ(Run({(verb + target).c_str()}), 0) << Output();
    EXPECT_EQ(ModeOf(target), 0600u);

    // Through a link in another folder.
    const std::string real = File(std::string("real-") + name), link = File(std::string("sub/") + name);
    mkdir(File("sub").c_str(), 0755);
    WriteAll(real, "old");
    ASSERT_EQ(symlink(("../real-" + std::string(name)).c_str(), link.c_str()), 0);
    ASSERT_EQ(Run({(verb + link).c_str()}), 0) << Output();
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The link's file is the one written (STEP files name their writer's run).
    EXPECT_EQ(ReadAll(real).substr(0, 12), ReadAll(target).substr(0, 12));
    EXPECT_GT(ReadAll(real).size(), 100u);
  }
  // Documents written through a link read back.
  EXPECT_EQ(Run({("Open " + File("sub/model.jcd")).c_str()}), 0) << Output();
  EXPECT_EQ(Live().size(), 2u);
  umask(old_mask);
}

// Names of 248-255 bytes could not be saved or exported: the temporary
// file's name was 8 bytes longer than the target's, past the limit of 255.
TEST_F(SafeFiles, NamesAtTheFileSystemsLimitAreWritten) {
  AddModel();
  // A name of `bytes` bytes: `unit` repeated, then the extension.
  auto name = [](const std::string& unit, size_t bytes, const std::string& ext) {
    std::string n;
    while (n.size() + unit.size() + ext.size() <= bytes) n += unit;
    n += std::string(bytes - n.size() - ext.size(), 'x');
    return n + ext;
  };
  struct Case {
    std::string name;
    size_t bytes;
    const char* verb;
    const char* start;  // how the written file starts
  } cases[] = {
      {name("r", 255, ".jcd"), 255, "Save ", "JCAD document"},
      {name("r", 248, ".jcd"), 248, "Save ", "JCAD document"},
      {name("\xe3\x83\xaa", 255, ".step"), 255, "Export ", "ISO-10303-21;"},  // three-byte characters, cut inside one
      {name("s", 255, ".stl"), 255, "Export ", ""},
      {name("o", 255, ".obj"), 255, "Export ", ""},
      {name("b", 254, ".brep"), 254, "Export ", ""},
  };
  std::vector<std::string> names;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.name.size(), c.bytes);
    ASSERT_EQ(Run({(c.verb + File(c.name)).c_str()}), 0) << Output();
    names.push_back(c.name);
    const std::string bytes = ReadAll(File(c.name));
    EXPECT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes.compare(0, strlen(c.start), c.start), 0) << bytes.substr(0, 40);
  }
  // Written again over themselves, with no temporary file left beside them.
  ASSERT_EQ(Run({("Save " + File(cases[0].name)).c_str(), ("Export " + File(cases[2].name)).c_str()}), 0) << Output();
  EXPECT_EQ(Others(PublicDir(), names), std::vector<std::string>());
  EXPECT_EQ(Run({("Open " + File(cases[0].name)).c_str()}), 0) << Output();
  EXPECT_EQ(Live().size(), 2u);
}

// Seen: two programs saving one file at once, ten saves each, a hundred
// times on a busy machine: in 1 to 3 pairs one run ended "cannot write
// 't.jcd': No such file or directory" (one save's clean-up of stale
// temporaries removed the other's new temporary file before it was
// locked). Every save of both succeeds; the file left is one of the two
// documents, whole, and no temporary file stays.
TEST_F(SafeFiles, TwoProgramsSavingOneFileAtOnceBothSucceed) {
  AddModel();
  const std::string a = File("a.jcd"), b = File("b.jcd"), target = File("t.jcd"), none = File("none");
  ASSERT_EQ(Run({("Save " + a).c_str(), "SelAll", "Delete", ("Save " + b).c_str()}), 0) << Output();
  ASSERT_NE(ReadAll(a), ReadAll(b));
  ASSERT_EQ(mkdir(none.c_str(), 0755), 0);  // no plug-ins: a quick start
  constexpr int kSaves = 40, kPairs = 15;
  constexpr double kSeconds = 20;  // pairs stop being started after this
  for (const std::string& doc : {a, b}) {
    std::string script = "Open " + doc + "\n";
    for (int i = 0; i < kSaves; i++) script += "Save " + target + "\n";
    WriteAll(doc + ".jcs", script);
  }
  const std::string program = JcadPath();
  const auto start = std::chrono::steady_clock::now();
  int pairs = 0;
  for (; pairs < kPairs && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kSeconds;
       pairs++) {
    pid_t pids[2];
    for (int k = 0; k < 2; k++) {
      const std::string script = (k ? b : a) + ".jcs", log = File(k ? "b.log" : "a.log");
      const char* argv[] = {program.c_str(), "--plugins", none.c_str(), "--script", script.c_str(), nullptr};
      posix_spawn_file_actions_t files;
      posix_spawn_file_actions_init(&files);
      posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_adddup2(&files, 1, 2);
      ASSERT_EQ(posix_spawn(&pids[k], program.c_str(), &files, nullptr, const_cast<char**>(argv), environ), 0);
      posix_spawn_file_actions_destroy(&files);
    }
    for (int k = 0; k < 2; k++) {
      int status = 0;
      ASSERT_EQ(waitpid(pids[k], &status, 0), pids[k]);
      SCOPED_TRACE("pair " + std::to_string(pairs) + (k ? ", b" : ", a"));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(File(k ? "b.log" : "a.log"));
    }
    const std::string saved = ReadAll(target);
    ASSERT_TRUE(saved == ReadAll(a) || saved == ReadAll(b)) << "pair " << pairs;
    if (HasFailure()) break;
  }
  EXPECT_GE(pairs, 1);
  EXPECT_EQ(Others(PublicDir(), {"a.jcd", "b.jcd", "a.jcd.jcs", "b.jcd.jcs", "a.log", "b.log", "none", "t.jcd"}),
            std::vector<std::string>());
}

// Where a folder has no unnamed files, a save makes its temporary file under
// a name ending in "~" and renames it without the mark; a save killed
// before that rename left its "~" file for good (the clean-up matched only
// the renamed names). And with the clean-up's check that the name still
// holds the file it locked taken out, no test failed. The next save of the
// file removes what killed saves left, with the mark or without; a live
// writer's file (locked) stays, and so does a file that took a stale one's
// name while the clean-up held its lock.
TEST_F(SafeFiles, TheNextSaveRemovesWhatKilledSavesLeftAndNothingElse) {
  AddModel();
  const std::string target = File("t.jcd"), other = File("other");
  enum State { killed, live, replaced };
  const struct {
    const char* leaf;
    State state;
  } cases[] = {
      {".t.jcd.k1LLed~", killed},    // killed before its rename
      {".t.jcd.k1LLed", killed},     // killed after it
      {".t.jcd.L1veWr~", live},      // a live writer's, not renamed yet
      {".t.jcd.r3Plcd", replaced},   // stale, its name taken while the clean-up held it
  };
  // The seam is set for this test alone, whatever ends it.
  struct Named {
    Named() { rhsdk::ForceNamedTemporaries(true); }
    ~Named() {
      rhsdk::ForceNamedTemporaries(false);
      rhsdk::SetStaleTemporaryLockedHook(nullptr);
    }
  } named;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaf);
    const std::string planted = File(c.leaf);
    WriteAll(planted, "half a document");
    int held = -1;
    if (c.state == live) {
      held = open(planted.c_str(), O_RDONLY);
      ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    }
    bool hooked = false;
    rhsdk::SetStaleTemporaryLockedHook([&](const std::string& path) {
      if (c.state != replaced || path != planted) return;
      hooked = true;
      WriteAll(other, "a live writer's bytes");
      ASSERT_EQ(rename(other.c_str(), planted.c_str()), 0);
    });
    Host().ClearOutput();
    EXPECT_EQ(Run({("Save " + target).c_str()}), 0) << Output();
    if (held >= 0) close(held);
    EXPECT_EQ(hooked, c.state == replaced);
    if (c.state == killed) EXPECT_EQ(Others(PublicDir(), {"t.jcd"}), std::vector<std::string>());
    else EXPECT_EQ(Others(PublicDir(), {"t.jcd", c.leaf}), std::vector<std::string>());
    if (c.state == replaced) { EXPECT_EQ(ReadAll(planted), "a live writer's bytes"); }
    if (c.state == live) { EXPECT_EQ(ReadAll(planted), "half a document"); }
    std::remove(planted.c_str());
    EXPECT_EQ(Run({("Open " + target).c_str()}), 0) << Output();
    EXPECT_EQ(Live().size(), 2u);
  }
}

// Save through a link planted by another user in a sticky world-writable
// folder overwrote a root-owned 0600 file: such a link is refused, as the
// kernel's protected_symlinks rule refuses it; the user's own link there
// is followed.
TEST_F(SafeFiles, AnotherUsersLinkInAStickySharedFolderIsRefused) {
  AddModel();
  const std::string shared = File("shared"), secret = File("secret");
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  WriteAll(secret, "private");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  const std::string planted = shared + "/ring.jcd", own = shared + "/mine.jcd";
  ASSERT_EQ(symlink(secret.c_str(), planted.c_str()), 0);
  const uid_t other = geteuid() == 4242 ? 4343 : 4242;
  if (lchown(planted.c_str(), other, (gid_t)-1) != 0) GTEST_SKIP() << "giving a link to another user needs root";
  EXPECT_EQ(Run({("Save " + planted).c_str()}), 1);
  EXPECT_TRUE(Contains(Output(), "is a link another user made in a shared folder")) << Output();
  EXPECT_EQ(ReadAll(secret), "private");
  EXPECT_EQ(ModeOf(secret), 0600u);

  const std::string mine = File("mine-target.jcd");
  ASSERT_EQ(symlink(mine.c_str(), own.c_str()), 0);
  ASSERT_EQ(Run({("Save " + own).c_str()}), 0) << Output();
  EXPECT_GT(ReadAll(mine).size(), 100u);
}

// File commands take one path; a path with spaces is quoted.
TEST_F(SafeFiles, FileCommandsTakeExactlyOnePath) {
  AddModel();
  ASSERT_EQ(chdir(PublicDir().c_str()), 0);
  struct Case {
    const char* line;
    const char* message;
  } refused[] = {
      {"Save my ring.jcd", "Save takes one file name; put a name with spaces in double quotes"},
      {"Open my ring.jcd", "Open takes one file name"},
      {"Import my ring.step", "Import takes one file name"},
      {"Export my ring.step", "Export takes one file name and optionally \"selected\""},
      {"Export a.step selected extra", "Export takes one file name and optionally \"selected\""},
      {"ViewImage my view.svg top", "ViewImage takes one file name and optionally a view"},
      {"Save \"my ring.jcd", "Save: unbalanced quote"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.line);
    Host().ClearOutput();
    EXPECT_EQ(Run({c.line}), 1);
    EXPECT_TRUE(Contains(Output(), c.message)) << Output();
  }
  EXPECT_EQ(Others(PublicDir(), {}), std::vector<std::string>());
  EXPECT_EQ(Live().size(), 2u);

  ASSERT_EQ(Run({"Save \"my ring.jcd\"", "SelAll", "Export \"my ring.stl\" selected", "ViewImage \"my view.svg\" iso"}), 0)
      << Output();
  EXPECT_TRUE(Contains(ReadAll(File("my ring.jcd")), "JCAD document"));
  EXPECT_EQ(Run({"Open \"my ring.jcd\""}), 0) << Output();
  EXPECT_EQ(Live().size(), 2u);
  ASSERT_EQ(chdir("/"), 0);
}

// Open and Import read regular files only, and not past the size limit;
// the open document stays.
TEST_F(SafeFiles, OpenRefusesWhatIsNotARegularFile) {
  AddModel();
  const std::string fifo = File("pipe.jcd"), big = File("big.jcd"), big_stl = File("big.stl");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // A sparse file just over the limit: no disk space is used.
  for (const std::string& f : {big, big_stl}) {
    const int fd = open(f.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, (off_t)kRhinoMaxReadBytes + 1), 0);
    close(fd);
  }
  struct Case {
    std::string line;
    const char* message;
  } cases[] = {
      {"Open " + fifo, "it is not a regular file"},
      {"Open /dev/zero", "it is not a regular file"},
      {"Import /dev/zero.stl", "cannot be opened"},
      {"Open " + big, "it is larger than 256 MiB"},
      {"Import " + big_stl, "it is larger than 256 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Host().ClearOutput();
    EXPECT_EQ(Run({c.line.c_str()}), 1);
    EXPECT_TRUE(Contains(Output(), c.message)) << Output();
    EXPECT_EQ(Live().size(), 2u);
  }
  // A FIFO given as an import is refused too, without waiting for a writer.
  const std::string fifo_stl = File("pipe.stl");
  ASSERT_EQ(mkfifo(fifo_stl.c_str(), 0644), 0);
  Host().ClearOutput();
  EXPECT_EQ(Run({("Import " + fifo_stl).c_str()}), 1);
  EXPECT_TRUE(Contains(Output(), "it is not a regular file")) << Output();
}

}  // namespace
