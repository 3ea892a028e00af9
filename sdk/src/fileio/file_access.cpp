// Reading regular files with a size limit, and writes through a temporary
// file renamed over the target. A writer holds a lock on its temporary
// file from before the file has its name (or, where a folder has no
// unnamed files, keeps it only when it could lock it under its name); one
// left by a killed write (no lock held) is removed by the next write of the
// same target. A link
// another user made in a sticky world-writable folder is refused, as the
// kernel refuses it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fileio/file_access_seam.h"
#include "rhino_files.h"

namespace {

bool g_force_named = false;
std::function<void(const std::string&)>& StaleLockedHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

void Set(std::string* why, const std::string& s) {
  if (why) *why = s;
}

std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Leaf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path finally names: symbolic links in its last part are
// followed (a dangling link names the file it would point to). As the
// kernel's protected_symlinks rule does, a link in a sticky world-writable
// folder is followed only when it belongs to the user or to the folder's
// owner: another user's link there may aim at any file.
bool FollowLinks(const std::string& path, std::string& out, std::string* why) {
  std::string cur = path;
  for (int hops = 0; hops < 40; hops++) {
    struct stat st;
    if (lstat(cur.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      out = cur;
      return true;
    }
    struct stat dir;
    if (stat(Folder(cur).c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH) &&
        st.st_uid != geteuid() && st.st_uid != dir.st_uid) {
      Set(why, cur + " is a link another user made in a shared folder");
      return false;
    }
    char buf[PATH_MAX];
    const ssize_t n = readlink(cur.c_str(), buf, sizeof buf - 1);
    if (n <= 0) {
      Set(why, path + ": " + strerror(errno));
      return false;
    }
    std::string target(buf, (size_t)n);
    cur = target[0] == '/' ? target : Folder(cur) + "/" + target;
  }
  Set(why, path + ": too many levels of symbolic links");
  return false;
}

// The start of the names of a target's temporary files: "." leaf ".",
// followed by six characters (and, while a file is made where unnamed
// files cannot be, kUnnamedMark). A leaf too long for that to fit the
// folder's limit on names is cut (at the start of a character) so that it
// fits.
constexpr char kUnnamedMark = '~';
constexpr size_t kRandomChars = 6;
std::string TempPrefix(const std::string& target) {
  constexpr size_t kTempExtra = 9;  // the dots, the six characters and the mark
  long limit = pathconf(Folder(target).c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  std::string leaf = Leaf(target);
  const size_t room = (size_t)limit > kTempExtra ? (size_t)limit - kTempExtra : 1;
  if (leaf.size() > room) {
    size_t cut = room;
    while (cut > 0 && ((unsigned char)leaf[cut] & 0xC0) == 0x80) cut--;
    leaf.resize(cut);
  }
  return "." + leaf + ".";
}

// Whether `path` (not followed) names the file open as `fd`.
bool NameHolds(const std::string& path, int fd) {
  struct stat have, named;
  return fstat(fd, &have) == 0 && lstat(path.c_str(), &named) == 0 && named.st_dev == have.st_dev &&
         named.st_ino == have.st_ino;
}

// Temporary files of earlier writes of `target` (TempPrefix and six
// characters, with or without kUnnamedMark, in its folder) whose writer is
// gone: a live writer holds a lock on its file, so one that can be locked
// was left by a killed write. A file renamed over the target meanwhile, or
// another file that took the name after it was locked, stays.
void RemoveStaleTemporaries(const std::string& target) {
  const std::string dir = Folder(target), prefix = TempPrefix(target);
  const size_t plain = prefix.size() + kRandomChars;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    const bool ours = name.compare(0, prefix.size(), prefix) == 0 &&
                      (name.size() == plain || (name.size() == plain + 1 && name.back() == kUnnamedMark));
    if (!ours) continue;
    const std::string path = dir + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (StaleLockedHook()) StaleLockedHook()(path);
      if (NameHolds(path, fd)) unlink(path.c_str());
    }
    close(fd);
  }
  closedir(d);
}

// Six characters of [A-Za-z0-9], as mkstemp's.
std::string RandomChars() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char r[kRandomChars];
  if (getrandom(r, sizeof r, GRND_NONBLOCK) != (ssize_t)sizeof r) {
    static unsigned long counter = 0;
    unsigned long x = (unsigned long)getpid() * 2654435761ul ^ (unsigned long)time(nullptr) ^ ++counter * 40503ul;
    for (unsigned char& c : r) c = (unsigned char)(x >>= 5);
  }
  std::string out;
  for (unsigned char c : r) out += kChars[c % (sizeof kChars - 1)];
  return out;
}

// A new temporary file `prefix` + six characters in `dir`, opened for
// writing and locked, so that no other write's clean-up takes it for
// stale. An unnamed file is locked and then given its name by a link.
// Where the folder has no unnamed files, one is made under that name with
// kUnnamedMark added and locked; a clean-up may have taken it for stale
// before the lock, so it is kept only when the name still holds it, and
// renamed without the mark (never over another file; where the rename
// fails it keeps the mark). The descriptor, or -1 with errno set.
int MakeLockedTemporary(const std::string& dir, const std::string& prefix, std::string& path) {
  constexpr int kTries = 100;  // names already taken, or files taken by a clean-up, tried again
  const int unnamed = g_force_named ? -1 : open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) {
    (void)flock(unnamed, LOCK_EX | LOCK_NB);
    const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
    for (int t = 0; t < kTries; t++) {
      path = dir + "/" + prefix + RandomChars();
      if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return unnamed;
      if (errno != EEXIST) break;
    }
    close(unnamed);
  }
  const std::string name = dir + "/" + prefix + std::string(kRandomChars, 'X') + kUnnamedMark;
  for (int t = 0; t < kTries; t++) {
    std::vector<char> tmpl(name.begin(), name.end());
    tmpl.push_back('\0');
    const int fd = mkostemps(tmpl.data(), 1, O_CLOEXEC);
    if (fd < 0) return -1;
    // A clean-up that holds the lock removes the file; one that held it
    // has removed it.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !NameHolds(tmpl.data(), fd)) {
      close(fd);
      continue;
    }
    path.assign(tmpl.data(), tmpl.size() - 2);  // without the mark
    if (renameat2(AT_FDCWD, tmpl.data(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) path = tmpl.data();
    return fd;
  }
  errno = EEXIST;
  return -1;
}

unsigned DefaultMode() {
  const mode_t mask = umask(022);
  umask(mask);
  return 0644u & ~(unsigned)mask;
}

std::string HumanSize(unsigned long long bytes) {
  char buf[64];
  if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0)
    snprintf(buf, sizeof buf, "%llu MiB", bytes >> 20);
  else
    snprintf(buf, sizeof buf, "%llu bytes", bytes);
  return buf;
}

}  // namespace

bool RhinoReadRegularFile(const std::string& path, std::string& bytes, std::string* why,
                          unsigned long long max_bytes) {
  bytes.clear();
  // O_NONBLOCK: opening a FIFO does not wait for a writer; it is refused
  // below without a read.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    Set(why, strerror(errno));
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    Set(why, strerror(errno));
    close(fd);
    return false;
  }
  if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode)) {
    Set(why, S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
    close(fd);
    return false;
  }
  const std::string too_large = "it is larger than " + HumanSize(max_bytes);
  if ((unsigned long long)st.st_size > max_bytes) {
    Set(why, too_large);
    close(fd);
    return false;
  }
  bytes.reserve((size_t)st.st_size);
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Set(why, strerror(errno));
      close(fd);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (bytes.size() + (size_t)n > max_bytes) {
      Set(why, too_large);
      close(fd);
      bytes.clear();
      return false;
    }
    bytes.append(buf, (size_t)n);
  }
  close(fd);
  return true;
}

RhinoAtomicFile::~RhinoAtomicFile() { Abandon(); }

bool RhinoAtomicFile::Open(const std::string& path, std::string* why) {
  Abandon();
  m_shown = path;
  if (path.empty()) {
    Set(why, "no file name");
    return false;
  }
  if (!FollowLinks(path, m_target, why)) return false;
  const std::string dir = Folder(m_target);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) {
    Set(why, "the folder " + dir + " does not exist");
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    Set(why, dir + " is not a folder");
    return false;
  }
  m_existed = false;
  m_mode = DefaultMode();
  if (stat(m_target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      Set(why, path + " is a folder");
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      Set(why, path + " is not a regular file");
      return false;
    }
    m_existed = true;
    m_mode = st.st_mode & 07777;
    m_uid = st.st_uid;
    m_gid = st.st_gid;
  }
  RemoveStaleTemporaries(m_target);
  std::string temp;
  const int fd = MakeLockedTemporary(dir, TempPrefix(m_target), temp);
  if (fd < 0) {
    const int e = errno;
    if (e == EACCES || e == EPERM || e == EROFS)
      Set(why, "the folder " + dir + " is not writable");
    else
      Set(why, strerror(e));
    return false;
  }
  m_fd = fd;
  m_temp = temp;
  return true;
}

bool RhinoAtomicFile::Write(const char* data, size_t n, std::string* why) {
  if (m_fd < 0) {
    Set(why, "the file is not open");
    return false;
  }
  while (n > 0) {
    const ssize_t w = write(m_fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      Set(why, w < 0 ? strerror(errno) : "nothing could be written");
      return false;
    }
    data += w;
    n -= (size_t)w;
  }
  return true;
}

bool RhinoAtomicFile::Commit(std::string* why) {
  if (m_fd < 0) {
    Set(why, "the file is not open");
    return false;
  }
  // The replaced file's owner where we may set it; its mode always.
  if (m_existed && geteuid() == 0) (void)fchown(m_fd, m_uid, m_gid);
  if (fchmod(m_fd, m_mode) != 0 || fsync(m_fd) != 0) {
    Set(why, strerror(errno));
    Abandon();
    return false;
  }
  // Renamed while its lock is held, so no other write takes it for stale.
  if (rename(m_temp.c_str(), m_target.c_str()) != 0) {
    Set(why, strerror(errno));
    Abandon();
    return false;
  }
  m_temp.clear();
  const int fd = m_fd;
  m_fd = -1;
  if (close(fd) != 0) {
    Set(why, strerror(errno));
    return false;
  }
  // The new name itself on disk.
  const int dfd = open(Folder(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)fsync(dfd);
    close(dfd);
  }
  return true;
}

void RhinoAtomicFile::Abandon() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  if (!m_temp.empty()) unlink(m_temp.c_str());
  m_temp.clear();
}

namespace rhsdk {

void ForceNamedTemporaries(bool on) { g_force_named = on; }

void SetStaleTemporaryLockedHook(std::function<void(const std::string& path)> hook) {
  StaleLockedHook() = std::move(hook);
}

}  // namespace rhsdk

bool RhinoWriteFileAtomic(const std::string& path, const std::string& bytes, std::string* why) {
  RhinoAtomicFile f;
  std::string e;
  if (!f.Open(path, &e) || !f.Write(bytes, &e) || !f.Commit(&e)) {
    Set(why, "cannot write " + path + ": " + e);
    return false;
  }
  return true;
}
