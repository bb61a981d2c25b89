// FieldHistory: the earlier answers of a prompt, for a field to recall with
// Up and Down and to suggest from (FieldOptions::history).
//
// In memory, a list of answers, oldest first, at most max_size of them.
// On disk, one answer a line in a file of the user's own: load() reads one,
// append_history() adds an answer to one. Answers are one line each (a field
// never holds a line break); a line that is not UTF-8 or holds a control
// character is skipped on load, so a damaged file costs its bad lines only.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fieldentry {

// The history file cannot be read or written; the message names it and why.
class FieldHistoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::size_t default_history_size = 500;

class FieldHistory {
 public:
  explicit FieldHistory(std::size_t max_size = default_history_size);

  // Adds an answer as the newest, unless it is the newest already, empty,
  // or more than one line (it could not come back as one); the oldest go
  // beyond max_size. Returns whether it was added.
  bool add(std::string answer);
  void clear() { answers_.clear(); }

  const std::vector<std::string>& answers() const { return answers_; }
  std::size_t size() const { return answers_.size(); }
  bool empty() const { return answers_.empty(); }
  std::size_t max_size() const { return max_size_; }

  // The newest answer that starts with `prefix` and is longer than it;
  // empty when none is.
  std::string_view newest_starting_with(std::string_view prefix) const;
  // The answers that start with `prefix`, newest first, each once.
  std::vector<std::string> starting_with(std::string_view prefix) const;

  // Replaces the answers with the file's (the newest max_size of them). A
  // file that does not exist is an empty history; one that cannot be read
  // throws FieldHistoryError.
  void load(const std::string& path);

 private:
  std::size_t max_size_;
  std::vector<std::string> answers_;
};

// Whether an answer can be kept in a history file: one line of UTF-8
// without control characters, not empty.
bool storable_answer(std::string_view answer);

// Adds `answer` to the history file at `path`, creating it readable and
// writable by its owner only, unless it is the file's last answer already or
// cannot be stored (storable_answer); keeps the newest max_size answers.
// Under an exclusive lock on the file, so that two prompts ending at once
// both keep theirs; a symbolic link at `path` is refused, not followed.
// Returns whether the answer was added; throws FieldHistoryError when the
// file cannot be opened, locked or written.
bool append_history(const std::string& path, std::string_view answer,
                    std::size_t max_size = default_history_size);

}  // namespace fieldentry
