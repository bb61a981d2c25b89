/*
 * Keeps earlier answers in memory, oldest first, and in a text file with one answer to a line. The
 * file is reached through LockedFile, written once for Windows and once for POSIX with the same
 * members, which holds a lock from construction to destruction: shared for reading, exclusive for
 * writing. Loading reads the file under the shared lock and passes its lines through add, so the
 * limits of the in-memory list apply to them too. Appending works on the file alone and leaves a
 * FieldHistory in memory as it was. Failures to open or lock the file are thrown as
 * FieldHistoryError, but a missing file counts as an empty history when loading.
 */
#include <fieldentry/field_history.h>
#include <fieldentry/text.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fieldentry {
namespace {

// The storable lines of a file's contents, in order; a last line without
// its line break counts as one.
std::vector<std::string> lines_of(std::string_view contents) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < contents.size()) {
    std::size_t end = contents.find('\n', at);
    if (end == std::string_view::npos) end = contents.size();
    std::string_view line = contents.substr(at, end - at);
    // A file written elsewhere may end its lines with CR LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Empty lines and lines with control characters are dropped here, so "a\r\n\nb" gives "a" and
    // "b".
    if (storable_answer(line)) lines.emplace_back(line);
    at = end + 1;
  }
  return lines;
}

#ifdef _WIN32

std::wstring wide(const std::string& path) {
  // The first call only measures. The length is passed explicitly, so the count includes no
  // terminating null.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), result.data(), size);
  return result;
}

std::string windows_failure(const std::string& what, const std::string& path) {
  return "cannot " + what + " the history file " + path + " (error " +
         std::to_string(GetLastError()) + ")";
}

// The file, opened and locked for as long as it lives.
class LockedFile {
 public:
  LockedFile(const std::string& path, bool write) : path_(path) {
    // Sharing lets other processes open the file at the same time; the lock below decides who goes
    // first.
    handle_ = CreateFileW(wide(path).c_str(), GENERIC_READ | (write ? GENERIC_WRITE : 0),
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          write ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
      // A missing file is no error for a reader: the handle stays invalid and exists() tells the
      // caller, who must ask before reading.
      if (!write && GetLastError() == ERROR_FILE_NOT_FOUND) return;
      throw FieldHistoryError(windows_failure("open", path));
    }
    OVERLAPPED all = {};
    // Offset zero with both length halves at their maximum covers the whole file, including what
    // is appended later. The call waits until the lock is free. Unlocking has to name the same
    // range.
    if (!LockFileEx(handle_, write ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, MAXDWORD, MAXDWORD, &all)) {
      // The destructor does not run when a constructor throws, so the handle is closed by hand.
      CloseHandle(handle_);
      throw FieldHistoryError(windows_failure("lock", path));
    }
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile() {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    OVERLAPPED all = {};
    UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &all);
    CloseHandle(handle_);
  }
  bool exists() const { return handle_ != INVALID_HANDLE_VALUE; }

  std::string read_all() {
    std::string contents;
    char buffer[8192];
    DWORD got = 0;
    SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
    while (ReadFile(handle_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      contents.append(buffer, got);
    }
    return contents;
  }
  void write_at_end(std::string_view bytes) {
    SetFilePointer(handle_, 0, nullptr, FILE_END);
    write(bytes);
  }
  void replace_all(std::string_view bytes) {
    SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
    write(bytes);
    // The write leaves the file pointer after the new bytes, and the file is cut there. Without
    // this, the tail of a longer old file would remain.
    if (!SetEndOfFile(handle_)) throw FieldHistoryError(windows_failure("write", path_));
  }

 private:
  void write(std::string_view bytes) {
    DWORD wrote = 0;
    if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) ||
        wrote != bytes.size()) {
      throw FieldHistoryError(windows_failure("write", path_));
    }
  }
  std::string path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

#else

std::string failure(const std::string& what, const std::string& path) {
  return "cannot " + what + " the history file " + path + ": " + std::strerror(errno);
}

class LockedFile {
 public:
  // Never through a symbolic link: one planted at the path would have the
  // answers written wherever it points.
  LockedFile(const std::string& path, bool write) : path_(path) {
    const int flags = (write ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC;
    // The mode counts only when this call creates the file; one that already exists keeps its bits
    // until the fchmod below.
    fd_ = ::open(path.c_str(), flags, 0600);
    if (fd_ < 0) {
      if (!write && errno == ENOENT) return;
      throw FieldHistoryError(failure("open", path));
    }
    struct stat status = {};
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
      if (errno == 0) errno = EINVAL;
      close_now();
      throw FieldHistoryError(failure("use", path));
    }
    // The umask could have left more than the owner's bits: answers are
    // the user's own.
    if (write && (status.st_mode & 077) != 0 && ::fchmod(fd_, 0600) != 0) {
      close_now();
      throw FieldHistoryError(failure("restrict", path));
    }
    // Waits for other holders to let go; a signal that interrupts the wait only starts it again.
    while (::flock(fd_, write ? LOCK_EX : LOCK_SH) != 0) {
      if (errno == EINTR) continue;
      close_now();
      throw FieldHistoryError(failure("lock", path));
    }
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile() { close_now(); }
  bool exists() const { return fd_ >= 0; }

  std::string read_all() {
    std::string contents;
    char buffer[8192];
    if (::lseek(fd_, 0, SEEK_SET) < 0) throw FieldHistoryError(failure("read", path_));
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw FieldHistoryError(failure("read", path_));
      if (got == 0) return contents;
      contents.append(buffer, static_cast<std::size_t>(got));
    }
  }
  void write_at_end(std::string_view bytes) {
    if (::lseek(fd_, 0, SEEK_END) < 0) throw FieldHistoryError(failure("write", path_));
    write(bytes);
  }
  // Trimmed in place under the lock: a file renamed over it would leave
  // another prompt waiting on the old one's lock.
  void replace_all(std::string_view bytes) {
    if (::lseek(fd_, 0, SEEK_SET) < 0) throw FieldHistoryError(failure("write", path_));
    write(bytes);
    if (::ftruncate(fd_, static_cast<off_t>(bytes.size())) != 0) {
      throw FieldHistoryError(failure("write", path_));
    }
  }

 private:
  void write(std::string_view bytes) {
    // One call may take only part of the bytes, so the rest is offered again. A result of zero is
    // treated as failure, or the loop might never end.
    while (!bytes.empty()) {
      const ssize_t wrote = ::write(fd_, bytes.data(), bytes.size());
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) throw FieldHistoryError(failure("write", path_));
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
  }
  void close_now() {
    if (fd_ >= 0) ::close(fd_);  // the lock goes with it
    // Marks the file as closed, so a second call does nothing.
    fd_ = -1;
  }
  std::string path_;
  int fd_ = -1;
};

#endif

}  // namespace

bool storable_answer(std::string_view answer) {
  // UTF-8 with no control character in it is shown on one line as it is.
  return !answer.empty() && shown_on_one_line(answer) == answer;
}

FieldHistory::FieldHistory(std::size_t max_size) : max_size_(max_size) {}

bool FieldHistory::add(std::string answer) {
  if (answer.empty() || answer.find_first_of("\r\n") != std::string::npos) return false;
  // Only the newest answer is compared: a, b, a keeps both a's, while a, a keeps one.
  if (!answers_.empty() && answers_.back() == answer) return false;
  answers_.push_back(std::move(answer));
  if (answers_.size() > max_size_) {
    // Drops from the oldest end. With a limit of 3 and four answers, the first goes.
    answers_.erase(answers_.begin(), answers_.end() - static_cast<std::ptrdiff_t>(max_size_));
  }
  return true;
}

std::string_view FieldHistory::newest_starting_with(std::string_view prefix) const {
  for (auto it = answers_.rbegin(); it != answers_.rend(); ++it) {
    // An answer equal to the prefix is passed over, since it would add nothing to it. The view
    // returned points into answers_ and lasts only until the list changes.
    if (it->size() > prefix.size() && it->starts_with(prefix)) return *it;
  }
  return {};
}

std::vector<std::string> FieldHistory::starting_with(std::string_view prefix) const {
  std::vector<std::string> found;
  for (auto it = answers_.rbegin(); it != answers_.rend(); ++it) {
    // Unlike newest_starting_with, this accepts an answer equal to the prefix. Searching from the
    // newest keeps a repeated answer at its latest place.
    if (it->starts_with(prefix) && std::find(found.begin(), found.end(), *it) == found.end()) {
      found.push_back(*it);
    }
  }
  return found;
}

void FieldHistory::load(const std::string& path) {
  LockedFile file(path, false);
  // Cleared only after the file is opened and locked, so a failure there leaves the old answers in
  // place.
  answers_.clear();
  if (!file.exists()) return;
  for (std::string& line : lines_of(file.read_all())) add(std::move(line));
}

bool append_history(const std::string& path, std::string_view answer, std::size_t max_size) {
  // Tested before opening, because opening for writing would create the file.
  if (!storable_answer(answer)) return false;
  // The lock is held until return, so no other prompt using it can write between the reading and
  // the writing below.
  LockedFile file(path, true);
  const std::string contents = file.read_all();
  std::vector<std::string> lines = lines_of(contents);
  if (!lines.empty() && lines.back() == answer) return false;
  lines.emplace_back(answer);
  // While there is room, only the new line is written; past the limit the whole file is rewritten.
  if (lines.size() <= max_size) {
    // A last line cut short by a failed write gets its line break first.
    std::string added = !contents.empty() && contents.back() != '\n' ? "\n" : "";
    added.append(answer).push_back('\n');
    file.write_at_end(added);
    return true;
  }
  std::string kept;
  // With max_size 3, a file of a, b, c and the answer d, this starts at b and keeps b, c, d.
  for (auto it = lines.end() - static_cast<std::ptrdiff_t>(max_size); it != lines.end(); ++it) {
    kept.append(*it).push_back('\n');
  }
  file.replace_all(kept);
  return true;
}

}  // namespace fieldentry
