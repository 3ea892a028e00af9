// Files through the platform's handle calls, over the local file system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "rhino_app.h"
#include "rhino_files.h"
#include "rhino_win32.h"

namespace {

// Each thread sees only its own value. GetLastError and SetLastError below read and write just
// this variable, and every failing path in this file sets it, either through Fail or through
// SetLastError.
thread_local DWORD g_last_error = ERROR_SUCCESS;

// A file created anew (CREATE_ALWAYS) is written beside its target and
// takes its place when the handle closes with every write done; until
// then the old file stays, and a failed write leaves it.
struct FileHandle {
  // The descriptor reads and writes go through. When `atomic` is set, it points at the temporary
  // file rather than at `path`.
  int fd = -1;
  std::string path;
  DWORD access = 0, share = 0;
  // Each handle keeps its own position, and Transfer reads and writes at it with pread or pwrite.
  // Two handles on one file therefore never move each other's position.
  unsigned long long pos = 0;
  std::unique_ptr<RhinoAtomicFile> atomic;  // the pending replacement, when set
  bool failed = false;                      // a write fell short
};

// Every live handle is in this set. The set is allocated once and never destroyed, so it stays
// usable during static destruction.
std::set<FileHandle*>& Handles() {
  static auto* s = new std::set<FileHandle*>();
  return *s;
}
// Maps a mapped path to how many of its next CreateFileW calls fail with a sharing violation.
std::map<std::string, int>& InjectedFailures() {
  static auto* m = new std::map<std::string, int>();
  return *m;
}
// Records every duration passed to Sleep, in call order, for Sleeps() to read.
std::vector<DWORD>& SleepLog() {
  static auto* v = new std::vector<DWORD>();
  return *v;
}

// A HANDLE counts only while it is in Handles(). A closed, foreign or INVALID_HANDLE_VALUE value
// gives null and is never dereferenced.
FileHandle* Valid(HANDLE h) {
  auto* f = static_cast<FileHandle*>(h);
  return Handles().count(f) ? f : nullptr;
}

// Compares ASCII letters only. Each byte is cast to unsigned char before tolower, so bytes above
// 127 stay defined.
bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); i++)
    if (std::tolower((unsigned char)s[i]) != std::tolower((unsigned char)prefix[i])) return false;
  return true;
}

// "a/./b/../c" as "a/c"; absolute paths stay absolute.
std::string Normalize(const std::string& path) {
  // Each segment between slashes is pushed. ".." pops the last segment, or is dropped when none is
  // left, and empty and "." segments are skipped. Every result starts with "/": "/a/./b/../c"
  // gives the parts a and c, then "/a/c".
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string p = path.substr(i, j - i);
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!p.empty() && p != ".") {
      parts.push_back(p);
    }
    // When no slash is left, j is the size and i becomes size + 1, which ends the loop after the
    // last segment.
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// Creates each prefix that ends at a slash, and the whole path, starting at index 1 so the root
// "/" is not made. For "/p/q" it runs mkdir on "/p", then on "/p/q". A folder that already exists
// is accepted; any other mkdir error stops with false.
bool MakeFolders(const std::string& folder) {
  std::string cur;
  for (size_t i = 1; i <= folder.size(); i++) {
    if (i == folder.size() || folder[i] == '/') {
      cur = folder.substr(0, i);
      if (mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

// ENOENT while creating means a folder on the way is missing, so it maps to path-not-found; while
// opening, it is the file itself that is missing. Every other errno maps to access denied.
DWORD ErrorOf(int e, bool create) {
  switch (e) {
    case ENOENT: return create ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EACCES: case EPERM: case EROFS: case EISDIR: return ERROR_ACCESS_DENIED;
    default: return ERROR_ACCESS_DENIED;
  }
}

HANDLE Fail(DWORD error) {
  g_last_error = error;
  return INVALID_HANDLE_VALUE;
}

}  // namespace

namespace rhwin {

// Converts to UTF-8 with forward slashes. "C:\Users\Public\x.txt" matches the 16-character prefix
// "c:/users/public/" case-insensitively, and the rest, "x.txt", is placed under the application's
// public folder. Any other drive letter, or an empty name, gives an empty path, which callers
// report as not found. A relative name is resolved against the current folder.
std::string MapFileName(const std::wstring& wname) {
  std::string name = ON_WideToUtf8(wname);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (StartsWithNoCase(name, "c:/users/public/")) return Normalize(RhinoApp().PublicFolder() + "/" + name.substr(16));
  if (name.size() >= 2 && name[1] == ':') return std::string();  // another drive
  if (name.empty()) return std::string();
  if (name[0] == '/') return Normalize(name);
  char buf[4096];
  // If the current folder cannot be read, "." is used, and Normalize drops it: "name" becomes
  // "/name".
  std::string cwd = getcwd(buf, sizeof buf) ? buf : ".";
  return Normalize(cwd + "/" + name);
}

// A count of zero or below clears any failures pending for that path.
void FailNextOpens(const std::wstring& name, int count) {
  std::string path = MapFileName(name);
  if (count > 0)
    InjectedFailures()[path] = count;
  else
    InjectedFailures().erase(path);
}

int OpenHandleCount() { return (int)Handles().size(); }
const std::vector<DWORD>& Sleeps() { return SleepLog(); }
void ClearSleeps() { SleepLog().clear(); }

}  // namespace rhwin

DWORD GetLastError() { return g_last_error; }
void SetLastError(DWORD error) { g_last_error = error; }

// The duration is recorded before the thread sleeps, so the log holds it even while the sleep
// runs.
void Sleep(DWORD milliseconds) {
  SleepLog().push_back(milliseconds);
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Steps run in order: check the name and disposition, then injected failures, then sharing, then
// the directory check, then folder creation, and only then the open. Every refusal before the open
// leaves the file system untouched.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE template_file) {
  (void)security, (void)flags, (void)template_file;
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  const std::string path = rhwin::MapFileName(name);
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  // Accepts only the five standard dispositions, CREATE_NEW (1) through TRUNCATE_EXISTING (5).
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return Fail(ERROR_INVALID_PARAMETER);

  auto injected = InjectedFailures().find(path);
  if (injected != InjectedFailures().end()) {
    // Each injected failure uses up one count, and the entry goes at zero. A count of 2 fails the
    // next two opens of that path; the third goes on.
    if (--injected->second <= 0) InjectedFailures().erase(injected);
    return Fail(ERROR_SHARING_VIOLATION);
  }
  // Sharing among the handles open on this file, before anything changes.
  const DWORD rw = access & (GENERIC_READ | GENERIC_WRITE);
  // Sharing is checked both ways. The new access must be allowed by each open handle's share, and
  // each open handle's access must be allowed by the new share. For example, a handle opened for
  // reading with only FILE_SHARE_READ makes a later write open fail.
  for (FileHandle* h : Handles()) {
    if (h->path != path) continue;
    if ((rw & GENERIC_READ) && !(h->share & FILE_SHARE_READ)) return Fail(ERROR_SHARING_VIOLATION);
    if ((rw & GENERIC_WRITE) && !(h->share & FILE_SHARE_WRITE)) return Fail(ERROR_SHARING_VIOLATION);
    if ((h->access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return Fail(ERROR_SHARING_VIOLATION);
    if ((h->access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return Fail(ERROR_SHARING_VIOLATION);
  }
  if (disposition == TRUNCATE_EXISTING && !(rw & GENERIC_WRITE)) return Fail(ERROR_INVALID_PARAMETER);

  struct stat st;
  const bool existed = stat(path.c_str(), &st) == 0;
  // A directory is never opened as a file.
  if (existed && S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  const bool create = disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  if (create && !existed) {
    // The public folder always exists on the platform.
    std::string folder = path.substr(0, path.rfind('/'));
    // Missing folders are made only for names given under the public folder, in either slash form.
    // Anywhere else, a missing folder makes the open fail.
    if (StartsWithNoCase(ON_WideToUtf8(name), "c:\\users\\public\\") ||
        StartsWithNoCase(ON_WideToUtf8(name), "c:/users/public/"))
      MakeFolders(folder);
  }
  int oflags = O_CLOEXEC;
  switch (disposition) {
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING: oflags |= O_TRUNC; break;
    default: break;
  }
  auto* h = new FileHandle();
  int fd = -1;
  // For CREATE_ALWAYS, writes go to a temporary file beside the target through the atomic file.
  // The target is replaced only in CloseHandle.
  if (disposition == CREATE_ALWAYS) {
    // A file the user may not write stays refused, as it is in place.
    if (existed && ::access(path.c_str(), W_OK) != 0) {
      delete h;
      return Fail(ERROR_ACCESS_DENIED);
    }
    h->atomic = std::make_unique<RhinoAtomicFile>();
    if (!h->atomic->Open(path, nullptr)) {
      delete h;
      struct stat folder;
      // A parent folder that cannot be found is reported as path-not-found. Any other failure of
      // the atomic file is reported as access denied.
      return Fail(stat(path.substr(0, path.rfind('/')).c_str(), &folder) != 0 ? ERROR_PATH_NOT_FOUND
                                                                              : ERROR_ACCESS_DENIED);
    }
    // Its own descriptor on the temporary file; the writer keeps its lock.
    fd = open(h->atomic->TempPath().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      delete h;
      return Fail(ERROR_ACCESS_DENIED);
    }
  } else {
    // Opens read-write whatever access was asked for, since Transfer checks access against
    // h->access, not against the descriptor. It falls back to read-only only on a permission error
    // when no write and no truncation were asked for. A read handle on a read-only file therefore
    // still opens.
    fd = open(path.c_str(), oflags | O_RDWR, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS) && !(rw & GENERIC_WRITE) && !(oflags & O_TRUNC))
      fd = open(path.c_str(), oflags | O_RDONLY, 0666);
    if (fd < 0) {
      const int e = errno;
      delete h;
      return Fail(ErrorOf(e, create));
    }
  }
  h->fd = fd;
  h->path = path;
  // Only the GENERIC_READ and GENERIC_WRITE bits are kept, so no other access bit lets Transfer
  // read or write.
  h->access = rw;
  h->share = share;
  Handles().insert(h);
  // On success, ERROR_ALREADY_EXISTS tells a CREATE_ALWAYS or OPEN_ALWAYS caller that the file was
  // there. Every other success clears the error.
  g_last_error = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                          : ERROR_SUCCESS;
  return h;
}

namespace {
// Moves `count` bytes at the handle's position with pread or pwrite; the
// position and *done follow what was moved. A read stops at the end.
template <class Op>
BOOL Transfer(HANDLE file, DWORD need, DWORD count, LPDWORD done_out, Op op) {
  // Retries on EINTR. For a read, a zero return is the end of the file and still counts as
  // success. For a write, a zero or negative return fails and sets `failed`, which makes
  // CloseHandle drop the replacement. Example: reading 100 bytes at 950 of a 1000-byte file gets
  // 50, then 0, so done is 50, pos is 1000 and the result is TRUE.
  if (done_out) *done_out = 0;
  FileHandle* h = Valid(file);
  if (!h) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  if (!(h->access & need)) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  DWORD done = 0;
  BOOL ok = TRUE;
  while (done < count) {
    ssize_t n = op(h->fd, done, count - done, (off_t)(h->pos + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n == 0 && need == GENERIC_WRITE)) {
      SetLastError(ERROR_ACCESS_DENIED);
      if (need == GENERIC_WRITE) h->failed = true;
      ok = FALSE;
      break;
    }
    if (n == 0) break;
    done += (DWORD)n;
  }
  // The position moves by the bytes actually moved, even when the call failed partway.
  h->pos += done;
  if (done_out) *done_out = done;
  return ok;
}
}  // namespace

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  (void)overlapped;
  char* out = static_cast<char*>(buffer);
  return Transfer(file, GENERIC_READ, count, read,
                  [out](int fd, DWORD at, DWORD n, off_t pos) { return pread(fd, out + at, n, pos); });
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  (void)overlapped;
  const char* in = static_cast<const char*>(buffer);
  return Transfer(file, GENERIC_WRITE, count, written,
                  [in](int fd, DWORD at, DWORD n, off_t pos) { return pwrite(fd, in + at, n, pos); });
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method) {
  FileHandle* h = Valid(file);
  if (!h) return SetLastError(ERROR_INVALID_HANDLE), INVALID_SET_FILE_POINTER;
  // With a high part, the low DWORD is taken unsigned: high 1 and low 0 give 4294967296. Without
  // one, `distance` is signed, so -10 moves back 10 bytes.
  long long move = distance_high ? (((long long)*distance_high << 32) | (DWORD)distance) : (long long)distance;
  long long base = 0;
  if (method == FILE_CURRENT) {
    base = (long long)h->pos;
  } else if (method == FILE_END) {
    struct stat st;
    if (fstat(h->fd, &st) != 0) return SetLastError(ERROR_INVALID_HANDLE), INVALID_SET_FILE_POINTER;
    base = (long long)st.st_size;
  } else if (method != FILE_BEGIN) {
    return SetLastError(ERROR_INVALID_PARAMETER), INVALID_SET_FILE_POINTER;
  }
  long long pos = base + move;
  // A target before the start is refused, and the position stays where it was.
  if (pos < 0) return SetLastError(ERROR_NEGATIVE_SEEK), INVALID_SET_FILE_POINTER;
  h->pos = (unsigned long long)pos;
  if (distance_high) *distance_high = (LONG)(pos >> 32);
  SetLastError(ERROR_SUCCESS);
  // Returns the low 32 bits and writes the high 32 bits back through distance_high when it is
  // given.
  return (DWORD)(pos & 0xFFFFFFFFu);
}

BOOL CloseHandle(HANDLE handle) {
  FileHandle* h = Valid(handle);
  if (!h) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  // The handle is removed first, so it is invalid afterwards even when the close reports FALSE. A
  // second CloseHandle call fails with ERROR_INVALID_HANDLE.
  Handles().erase(h);
  // A file created anew replaces its old file only here, and only when
  // every write succeeded: FALSE otherwise, the old file staying.
  BOOL ok = TRUE;
  // The descriptor on the temporary file is closed before Commit runs.
  close(h->fd);
  if (h->atomic && (h->failed || !h->atomic->Commit(nullptr))) {
    h->atomic->Abandon();
    SetLastError(ERROR_ACCESS_DENIED);
    ok = FALSE;
  }
  delete h;
  return ok;
}
