// Files on disk: reads that take only regular files of a sensible size, and
// writes that never destroy the file they replace.
#pragma once

#include <string>

// The largest file that opening a document or importing reads: 256 MiB.
constexpr unsigned long long kRhinoMaxReadBytes = 256ull << 20;

// Reads the whole file. Folders, FIFOs, devices and sockets are refused
// without being read (a FIFO is never waited on), and so are files larger
// than max_bytes. On failure *why (may be null) says why, without the path:
// "it is a folder", "it is not a regular file", "it is larger than ...",
// or the system's reason ("No such file or directory").
bool RhinoReadRegularFile(const std::string& path, std::string& bytes, std::string* why,
                          unsigned long long max_bytes = kRhinoMaxReadBytes);

// A file written beside its target and renamed over it when complete:
// the bytes go to a fresh file made by mkstemp in the target's folder, are
// flushed and synced, take the mode of the file they replace (a new file
// gets 0644 less the umask) and are renamed over the target. A target that
// is a symbolic link is written through: the file it points to is
// replaced, the link stays. Until Commit succeeds the target is untouched;
// an abandoned write removes its temporary file.
class RhinoAtomicFile {
 public:
  RhinoAtomicFile() = default;
  RhinoAtomicFile(const RhinoAtomicFile&) = delete;
  RhinoAtomicFile& operator=(const RhinoAtomicFile&) = delete;
  ~RhinoAtomicFile();

  // Makes the temporary file; false with *why when the folder is missing
  // or not writable ("the folder /x does not exist"), or the target is a
  // folder or not a regular file. Messages name the folder or file but
  // leave the "cannot write" frame to the caller.
  bool Open(const std::string& path, std::string* why);
  // The temporary file's name, for writers that open files by name.
  const std::string& TempPath() const { return m_temp; }
  // Appends bytes; false with *why on a failed write (disk full, file too large).
  bool Write(const char* data, size_t n, std::string* why);
  bool Write(const std::string& s, std::string* why) { return Write(s.data(), s.size(), why); }
  // Syncs, sets the mode and renames over the target.
  bool Commit(std::string* why);
  // Removes the temporary file; the target stays as it was.
  void Abandon();

 private:
  std::string m_target;  // the file replaced (symbolic links followed)
  std::string m_shown;   // the path as the caller gave it, for messages
  std::string m_temp;
  int m_fd = -1;
  unsigned m_mode = 0644;
  bool m_existed = false;
  unsigned m_uid = 0, m_gid = 0;
};

// Writes bytes to path through RhinoAtomicFile. *why starts with
// "cannot write <path>: ".
bool RhinoWriteFileAtomic(const std::string& path, const std::string& bytes, std::string* why);
