// The cursor's height under Wine, read from inside the Wine process: Wine
// keeps what SetConsoleCursorInfo is given but draws no cursor shape on the
// terminal, so cursor_probe writes down GetConsoleCursorInfo after each key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "e2e/wine_examp_session.h"

namespace e2e {
namespace {

// The console's cursor at one step of the probe.
struct CursorInfo {
  bool visible = false;
  int size = -1;
};

// "STEP visible=V size=S" lines, in order.
std::vector<std::pair<std::string, CursorInfo>> read_log(const std::string& path) {
  std::vector<std::pair<std::string, CursorInfo>> steps;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t visible = line.find(" visible=");
    const std::size_t size = line.find(" size=");
    if (visible == std::string::npos || size == std::string::npos) {
      steps.push_back({line, {}});  // an error line: no figures
      continue;
    }
    std::string step = line.substr(0, visible);
    if (const std::size_t insert = step.find(" insert="); insert != std::string::npos) {
      step.erase(insert);
    }
    steps.push_back({step, {line[visible + 9] == '1', std::stoi(line.substr(size + 6))}});
  }
  return steps;
}

// The log, in a folder of this test's own.
class CursorLog {
 public:
  CursorLog() {
    std::string dir = (std::filesystem::temp_directory_path() / "cursor-probe-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = dir;
  }
  ~CursorLog() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string path() const { return (dir_ / "cursor.log").string(); }

 private:
  std::filesystem::path dir_;
};

// The shape's scan lines give the height in percent of the cell: 7-7, the
// bottom eighth, 12; 0-7, the whole cell, 100; 6-7, the PC's usual cursor
// the console opens with, 25.
constexpr int bar_size = 12;
constexpr int block_size = 100;
constexpr int underline_size = 25;

// The keys the probe is given, and the steps it writes down for them.
const std::vector<std::string> probe_keys = {std::string(xterm::insert), "a",
                                             std::string(xterm::insert), "b", xterm::f(1)};
const std::vector<std::string> probe_steps = {"before", "ready",   "key=x82", "key=97",   "key=x82",
                                              "key=98", "key=x59", "key=13",  "finished", "closed"};

// Runs the probe with the cursor first set so, types the keys and Enter,
// and returns what it wrote down.
std::vector<std::pair<std::string, CursorInfo>> run_probe(int size, bool visible) {
  CursorLog log;
  WineSession s(test_prefix(), {windows_program("cursor_probe"), windows_path(log.path()),
                                std::to_string(size), visible ? "1" : "0"});
  const bool ready = s.terminal.wait_until(
      [&] {
        const Cursor c = s.terminal.cursor();
        return c.visible && c.row == 2 && c.column == 5;
      },
      wine_timeout);
  EXPECT_TRUE(ready) << s.terminal.screen_text();
  EXPECT_TRUE(s.wait_idle());
  for (const std::string& key : probe_keys) {
    s.send(key);
    EXPECT_TRUE(s.wait_idle());
  }
  s.send(xterm::enter);
  EXPECT_EQ(s.wait_exit(), 0) << s.terminal.screen_text();
  EXPECT_EQ(s.terminal.text(2, 5, 3), "ab ");
  EXPECT_EQ(s.terminal.bells(), 1) << "F1 is refused";
  EXPECT_EQ(s.terminal.cursor().visible, visible) << "what the terminal shows";
  return read_log(log.path());
}

TEST(WineCursor, TheHeightFollowsTheShapeKeyByKeyAndIsPutBackAtTheEnd) {
  struct Start {
    int size;
    bool visible;
  };
  for (const Start start : {Start{63, true}, Start{40, false}}) {
    SCOPED_TRACE(testing::Message()
                 << "cursor at first " << start.size << (start.visible ? ", shown" : ", hidden"));
    const auto steps = run_probe(start.size, start.visible);
    ASSERT_EQ(steps.size(), probe_steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].first, probe_steps[i]);
    struct Expected {
      std::size_t step;
      bool visible;
      int size;
      const char* why;
    };
    const Expected table[] = {
        {0, start.visible, start.size, "as the program set it"},
        {1, true, underline_size, "the shape the field finds, shown"},
        {2, true, block_size, "Insert: the block"},
        {3, true, block_size, "typing keeps the block"},
        {4, true, bar_size, "Insert again: the bar"},
        {5, true, bar_size, "typing keeps the bar"},
        {6, true, bar_size, "a refused key changes nothing"},
        {8, false, bar_size, "the ended field hides the cursor"},
        {9, start.visible, start.size, "closing the console puts the cursor back"},
    };
    for (const Expected& e : table) {
      SCOPED_TRACE(e.why);
      EXPECT_EQ(steps[e.step].second.visible, e.visible);
      EXPECT_EQ(steps[e.step].second.size, e.size);
    }
  }
}

}  // namespace
}  // namespace e2e
