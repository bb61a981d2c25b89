// The history file: the owner's alone, one answer a line, bad lines
// skipped, the newest kept within the limit, and two writers at once
// losing neither answer.
#include <fieldentry/field_history.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace fieldentry;

// Part of each test's file name. The fixture's counter starts again in every process, so without
// the process id two runs at once would share a path and delete each other's file.
int process_id() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(::getpid());
#endif
}

// Gives each test a path of its own with no file there yet; tests write raw bytes with write(), or
// answers with append_history, and read back through contents() or loaded().
class HistoryFile : public testing::Test {
 protected:
  void SetUp() override {
    // Static because the framework builds a new fixture object for each test; a plain member would
    // give the same number every time.
    static int count = 0;
    path_ = testing::TempDir() + "field_history_" + std::to_string(process_id()) + "_" +
            std::to_string(++count);
    // A file left by an earlier process with the same id would break the tests that start from a
    // missing file.
    std::remove(path_.c_str());
  }
  void TearDown() override { std::remove(path_.c_str()); }

  std::string contents() const {
    // Binary, so line breaks compare byte for byte. A file that can't be opened gives an empty
    // string.
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next read.
  void write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
  // Loads into a new history each time, so the result comes from the file alone.
  std::vector<std::string> loaded(std::size_t max_size = default_history_size) const {
    FieldHistory history(max_size);
    history.load(path_);
    return history.answers();
  }

  std::string path_;
};

TEST_F(HistoryFile, KeepsOneAnswerALineNeverTheLatestTwiceAndTheNewestWithinTheLimit) {
  EXPECT_TRUE(append_history(path_, "alpha", 3));
  EXPECT_FALSE(append_history(path_, "alpha", 3));
  EXPECT_TRUE(append_history(path_, "beta", 3));
  // Taken again, since only the latest answer counts as a repeat and that is now "beta".
  EXPECT_TRUE(append_history(path_, "alpha", 3));
  EXPECT_FALSE(append_history(path_, "", 3));
  EXPECT_FALSE(append_history(path_, "tab\there", 3));
  EXPECT_EQ(contents(), "alpha\nbeta\nalpha\n");
  // A fourth answer with a limit of 3 drops the oldest line, the first "alpha".
  EXPECT_TRUE(append_history(path_, "gamma", 3));
  EXPECT_EQ(contents(), "beta\nalpha\ngamma\n");
  EXPECT_EQ(loaded(), (std::vector<std::string>{"beta", "alpha", "gamma"}));
  EXPECT_EQ(loaded(2), (std::vector<std::string>{"alpha", "gamma"}));
}

TEST_F(HistoryFile, LoadSkipsLinesThatAreNotUtf8OrHoldControlCharacters) {
  // Three of the seven lines survive: the second isn't UTF-8, the third holds an escape, the
  // fourth is empty, and the fifth is valid UTF-8 but holds the control character U+0085. The
  // carriage return after the sixth is not part of the answer.
  write("good\n\xff\xfe bad\nesc \x1b[31m\n\nc1 \xc2\x85 too\nJos\xc3\xa9\r\nlast without break");
  EXPECT_EQ(loaded(), (std::vector<std::string>{"good", "José", "last without break"}));
  // An answer appended after a last line without its break is a line of
  // its own.
  append_history(path_, "after");
  EXPECT_EQ(loaded().back(), "after");
  EXPECT_EQ(loaded()[2], "last without break");
}

TEST_F(HistoryFile, AMissingFileIsAnEmptyHistory) { EXPECT_TRUE(loaded().empty()); }

// The owner's alone, links and several processes: POSIX.
#ifndef _WIN32

TEST_F(HistoryFile, IsCreatedForItsOwnerAloneWhateverTheUmask) {
  // With no bits masked, the 0600 below can only come from the append itself.
  const mode_t before = ::umask(0);
  // Kept and asserted after the mask is restored: a failed ASSERT returns at once and would leave
  // the mask at 0 for later tests.
  const bool added = append_history(path_, "first");
  ::umask(before);
  ASSERT_TRUE(added);
  struct stat status = {};
  ASSERT_EQ(::stat(path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // One that others could read is made the owner's alone on the next write.
  ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
  append_history(path_, "second");
  ASSERT_EQ(::stat(path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(HistoryFile, ASymbolicLinkIsRefusedNotFollowed) {
  const std::string target = path_ + "_target";
  write("kept\n");
  // Moves the file away first, as symlink fails on a name that exists.
  std::rename(path_.c_str(), target.c_str());
  ASSERT_EQ(::symlink(target.c_str(), path_.c_str()), 0);
  EXPECT_THROW(append_history(path_, "secret"), FieldHistoryError);
  FieldHistory history;
  EXPECT_THROW(history.load(path_), FieldHistoryError);
  std::ifstream in(target);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "kept");
  // A second read that meets the end of the file shows nothing was appended through the link.
  std::getline(in, line);
  EXPECT_TRUE(in.eof());
  std::remove(target.c_str());
}

TEST_F(HistoryFile, TwoProcessesAppendingAtOnceLoseNeitherAnswer) {
  constexpr int each = 200;
  pid_t children[2] = {};
  for (int child = 0; child < 2; ++child) {
    children[child] = ::fork();
    ASSERT_GE(children[child], 0);
    // The child leaves by _exit, never returning into the test framework, where TearDown would
    // delete the file the other child is still writing.
    if (children[child] == 0) {
      int status = 0;
      for (int i = 0; i < each; ++i) {
        // An exception becomes exit status 1, which the parent checks after waitpid.
        try {
          append_history(path_, "writer " + std::to_string(child) + " answer " + std::to_string(i),
                         10000);
        } catch (...) {
          status = 1;
        }
      }
      ::_exit(status);
    }
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<std::string> answers = loaded(10000);
  EXPECT_EQ(answers.size(), 2u * each);
  for (int child = 0; child < 2; ++child) {
    int next = 0;
    for (const std::string& answer : answers) {
      const std::string mine = "writer " + std::to_string(child) + " answer ";
      // Moves on only at the exact next answer, whatever the other writer put between. If answer 7
      // were lost, next would stay at 7 and miss the 200 expected.
      if (answer.starts_with(mine) && answer == mine + std::to_string(next)) ++next;
    }
    EXPECT_EQ(next, each) << "writer " << child;
  }
}

TEST_F(HistoryFile, TrimmingWhileAnotherWritesKeepsEveryLineWhole) {
  constexpr int each = 150;
  pid_t children[2] = {};
  for (int child = 0; child < 2; ++child) {
    children[child] = ::fork();
    ASSERT_GE(children[child], 0);
    if (children[child] == 0) {
      for (int i = 0; i < each; ++i) {
        // 300 appends against a limit of 50, so trimming happens while the other child writes.
        append_history(path_, std::to_string(child) + ":" + std::to_string(i), 50);
      }
      ::_exit(0);
    }
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
  const std::vector<std::string> answers = loaded();
  EXPECT_EQ(answers.size(), 50u);
  // Every line whole, and the answer written last among them.
  for (const std::string& answer : answers) {
    // The shortest whole line is "0:0", three characters.
    EXPECT_TRUE(answer.size() >= 3 && (answer[0] == '0' || answer[0] == '1') && answer[1] == ':')
        << answer;
  }
  // Each child appends in rising order, so the last append of all is one child's number 149.
  EXPECT_TRUE(answers.back() == "0:149" || answers.back() == "1:149") << answers.back();
}

#endif

}  // namespace
