// The terminal's window closed under a running program: the library only
// reports it, so a program keeps what the user typed, and examp and the
// tools end as they always have (by SIGHUP, or 129 where it is ignored).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/examp_session.h"
#include "e2e/pty_terminal.h"

namespace e2e {
namespace {

// A file of the test's own, gone again afterwards.
struct ScratchFile {
  explicit ScratchFile(const std::string& what)
      : path(testing::TempDir() + "hang_up_" + what + "_" + std::to_string(::getpid()) + "_" +
             std::to_string(reinterpret_cast<std::uintptr_t>(this))) {
    std::filesystem::remove(path);
  }
  ~ScratchFile() { std::filesystem::remove(path); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  std::string text() const {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string path;
};

// The probe leads its own session on the terminal, so the kernel's SIGHUP
// comes to it, with its default action: the field ends, the program saves
// the text and ends as it likes.
TEST(WindowClosed, AProgramSavesWhatWasTypedWhenTheWindowCloses) {
  ScratchFile saved("probe");
  PtyTerminal t(25, 80);
  t.start({PROBE_PATH, "hang_up", saved.path}, "xterm-256color");
  ASSERT_TRUE(t.wait_for_cursor(2, 8)) << t.screen_text();
  t.send("draft ");
  t.send(xterm::left(false));
  t.send("1");
  ASSERT_TRUE(t.wait_for_cursor(2, 14)) << t.screen_text();
  t.hang_up();
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_EQ(saved.text(), "saved [draft1] key=259\n");
}

TEST(WindowClosed, ExampLeadingItsSessionEndsBySighupAsBefore) {
  ExampSession s;
  ASSERT_TRUE(s.wait_for_field(1));
  s.type("ab");
  s.terminal.hang_up();
  EXPECT_EQ(s.terminal.wait_exit(), 128 + SIGHUP);
}

// A tool in a script whose shell ignores SIGHUP, run with SIGHUP's default
// action or with it ignored: either way the shell sees 129, and nothing is
// printed.
TEST(WindowClosed, TheToolsEndWithStatus129AndPrintNothing) {
  struct Case {
    const char* name;
    std::string command;
  };
  const Case cases[] = {
      {"fieldentry-ask", std::string("\"") + ASK_PATH + "\" --width 10"},
      {"fieldentry-form", std::string("\"") + FORM_PATH + "\" --field Name:10 --field Age:3"},
  };
  for (const Case& c : cases) {
    for (const bool ignored : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (ignored ? ", SIGHUP ignored" : ""));
      const ScratchFile status("status");
      const ScratchFile out("out");
      const std::string run = ignored ? c.command : "env --default-signal=HUP " + c.command;
      const std::string script =
          "trap '' HUP; " + run + " >\"" + out.path + "\"; echo $? >\"" + status.path + "\"";
      PtyTerminal t(10, 60);
      t.start({"/bin/sh", "-c", script}, "xterm-256color", {"LANG=C.UTF-8", "LC_ALL="});
      ASSERT_TRUE(t.wait_idle()) << t.screen_text();
      t.send("Al");
      ASSERT_TRUE(t.wait_idle()) << t.screen_text();
      ASSERT_NE(t.screen_text().find("Al"), std::string::npos) << t.screen_text();
      t.hang_up();
      EXPECT_EQ(t.wait_exit(), 0) << "the shell finished its script";
      EXPECT_EQ(status.text(), "129\n");
      EXPECT_EQ(out.text(), "");
    }
  }
}

}  // namespace
}  // namespace e2e
