// The Windows console backend against a real console: what open_terminal
// does to the console's settings and gives back, where text lands in the
// screen buffer and in which attribute, the cursor's height, keys put into
// the console's input, resizes, Ctrl-C and the errors. The program runs with
// a console of its own (scripts/wine-run --console) and its standard output
// redirected, and looks at the console through CONIN$ and CONOUT$.
#include <fieldentry/console.h>
#include <fieldentry/terminal_console.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fieldentry {
namespace {

// A snapshot of what a console backend may change. The defaulted comparison covers every member,
// so one EXPECT_EQ of two snapshots checks them all, and a member added here is compared without
// further work as soon as settings() fills it.
struct Settings {
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  WORD attributes = 0;
  DWORD cursor_height = 0;
  bool cursor_visible = false;
  UINT input_code_page = 0;
  UINT output_code_page = 0;

  friend bool operator==(const Settings&, const Settings&) = default;
};

// Lets a failed comparison print readable values. std::hex stays in force on a stream until
// changed, hence the std::dec before the cursor height and code pages.
std::ostream& operator<<(std::ostream& out, const Settings& s) {
  return out << std::hex << "{input mode 0x" << s.input_mode << ", output mode 0x" << s.output_mode
             << ", attributes 0x" << s.attributes << std::dec << ", cursor " << s.cursor_height
             << (s.cursor_visible ? " shown" : " hidden") << ", code pages " << s.input_code_page
             << "/" << s.output_code_page << "}";
}

// These device names reach the process's console even when the standard streams are redirected.
// Sharing both ways lets the backend open the same devices while the test holds them. Failure
// gives INVALID_HANDLE_VALUE, not null.
HANDLE open_device(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// The process's console as the tests look at it, set to known settings
// and a window of 25 x 80 at the top of a buffer of 50 rows before each
// test, and put back after it.
class WindowsConsoleTest : public testing::Test {
 protected:
  // Windows heeds the insert and Quick Edit bits only together with ENABLE_EXTENDED_FLAGS.
  static constexpr DWORD start_input_mode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                            ENABLE_ECHO_INPUT | ENABLE_INSERT_MODE |
                                            ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS;
  static constexpr DWORD start_output_mode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
  static constexpr WORD start_attributes = 0x2E;  // yellow on green

  void SetUp() override {
    in_ = open_device(L"CONIN$");
    out_ = open_device(L"CONOUT$");
    ASSERT_NE(in_, INVALID_HANDLE_VALUE) << "no console: run me with scripts/wine-run --console";
    ASSERT_NE(out_, INVALID_HANDLE_VALUE);
    // Taken before anything is changed: TearDown restores from this one, while the tests compare
    // with before_.
    original_ = settings();
    // Settings holds no sizes, so the window and buffer are shaped anew for each test. The
    // rectangle includes its last row and column: 0 to 79 and 0 to 24 make 80 x 25.
    shape(80, 50, {0, 0, 79, 24});
    SetConsoleMode(in_, start_input_mode);
    SetConsoleMode(out_, start_output_mode);
    SetConsoleTextAttribute(out_, start_attributes);
    // A hidden cursor of height 63 differs from the visible one of 25 that opening sets, so a
    // cursor that is not given back shows up.
    const CONSOLE_CURSOR_INFO cursor{63, FALSE};
    SetConsoleCursorInfo(out_, &cursor);
    // Two different code pages, neither of them UTF-8, so that mixing up input and output on the
    // way back is noticed as well.
    SetConsoleCP(850);
    SetConsoleOutputCP(1252);
    FlushConsoleInputBuffer(in_);
    // Read back from the console after all the changes, so it holds what the console really
    // accepted rather than what was asked for.
    before_ = settings();
  }

  void TearDown() override {
    FlushConsoleInputBuffer(in_);
    SetConsoleMode(in_, original_.input_mode);
    SetConsoleMode(out_, original_.output_mode);
    SetConsoleTextAttribute(out_, original_.attributes);
    const CONSOLE_CURSOR_INFO cursor{original_.cursor_height, original_.cursor_visible};
    SetConsoleCursorInfo(out_, &cursor);
    SetConsoleCP(original_.input_code_page);
    SetConsoleOutputCP(original_.output_code_page);
    CloseHandle(in_);
    CloseHandle(out_);
  }

  // Asks Windows through the test's own handles, not the Console object, so it shows what the
  // console is really set to, also after the object is gone or its input handle has been closed.
  Settings settings() const {
    Settings s;
    CONSOLE_SCREEN_BUFFER_INFO info;
    CONSOLE_CURSOR_INFO cursor;
    GetConsoleMode(in_, &s.input_mode);
    GetConsoleMode(out_, &s.output_mode);
    GetConsoleScreenBufferInfo(out_, &info);
    GetConsoleCursorInfo(out_, &cursor);
    s.attributes = info.wAttributes;
    s.cursor_height = cursor.dwSize;
    s.cursor_visible = cursor.bVisible != 0;
    s.input_code_page = GetConsoleCP();
    s.output_code_page = GetConsoleOutputCP();
    return s;
  }

  CONSOLE_SCREEN_BUFFER_INFO info() const {
    CONSOLE_SCREEN_BUFFER_INFO i;
    GetConsoleScreenBufferInfo(out_, &i);
    return i;
  }

  // A buffer of that size with that window in it (the window first, so
  // that it always fits the buffer).
  void shape(SHORT columns, SHORT rows, SMALL_RECT window) {
    // Windows refuses a buffer smaller than its window, so the window first shrinks to a single
    // cell, then the buffer gets its size, and then the window opens to its own.
    const SMALL_RECT small{0, 0, 0, 0};
    SetConsoleWindowInfo(out_, TRUE, &small);
    SetConsoleScreenBufferSize(out_, {columns, rows});
    SetConsoleWindowInfo(out_, TRUE, &window);
    // Drops any size record the reshaping has left, which a test would otherwise meet as a resize.
    FlushConsoleInputBuffer(in_);
  }

  // Cells of the window, counted from 1 at its top left.
  COORD cell(int row, int column) const {
    // Console calls take buffer coordinates counted from 0. With the window's top left at column
    // 10, row 20, cell(2, 5) is X = 10 + 5 - 1 = 14 and Y = 20 + 2 - 1 = 21.
    const SMALL_RECT window = info().srWindow;
    return {static_cast<SHORT>(window.Left + column - 1), static_cast<SHORT>(window.Top + row - 1)};
  }
  std::wstring text_at(int row, int column, int length) const {
    // Blank cells come back as spaces, so expected texts have to spell them out. A short read
    // shortens the result instead of leaving null characters at its end.
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(out_, text.data(), static_cast<DWORD>(length), cell(row, column),
                                &read);
    text.resize(read);
    return text;
  }
  WORD attribute_at(int row, int column) const {
    WORD attribute = 0;
    DWORD read = 0;
    ReadConsoleOutputAttribute(out_, &attribute, 1, cell(row, column), &read);
    return attribute;
  }
  // The console's cursor in window cells.
  std::pair<int, int> console_cursor() const {
    // The reverse of cell(), with the row first in the pair, while COORD has X, the column, first.
    const CONSOLE_SCREEN_BUFFER_INFO i = info();
    return {i.dwCursorPosition.Y - i.srWindow.Top + 1, i.dwCursorPosition.X - i.srWindow.Left + 1};
  }
  void write_at(int row, int column, const std::wstring& text) const {
    // Leaves the console's cursor behind the text, which the find_cursor test relies on. It goes
    // round the Console object, which therefore knows nothing of the change.
    SetConsoleCursorPosition(out_, cell(row, column));
    DWORD written = 0;
    WriteConsoleW(out_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }

  // Puts in one record, a press or a release, and adds nothing of its own: a test that wants a
  // whole keystroke calls it twice.
  void put_key(bool down, WORD virtual_key, WORD scan, wchar_t c, DWORD state = 0) const {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.wVirtualScanCode = scan;
    record.Event.KeyEvent.uChar.UnicodeChar = c;
    record.Event.KeyEvent.dwControlKeyState = state;
    put(record);
  }
  void put(const INPUT_RECORD& record) const {
    DWORD written = 0;
    WriteConsoleInputW(in_, &record, 1, &written);
  }
  // Counts records of every kind, not just keys, so 0 means that the input is really empty.
  DWORD records_waiting() const {
    DWORD waiting = 0;
    GetNumberOfConsoleInputEvents(in_, &waiting);
    return waiting;
  }

  static std::unique_ptr<Console> open(TerminalOptions options = {}, int rows = 1,
                                       int columns = 1) {
    // The tests run with standard output redirected, where the default device is refused, so this
    // is set whatever the caller passed.
    options.device = TerminalOptions::Device::controlling_terminal;
    std::string error;
    std::unique_ptr<Console> console = open_terminal(rows, columns, options, error);
    // An ASSERT cannot be used in a function that returns a value, so a failure is only noted here
    // and each caller has to check for null itself before going on.
    EXPECT_NE(console, nullptr) << error;
    return console;
  }

  // Every key poll_key has now, until it has none.
  static std::vector<KeyPress> keys(Console& console) {
    // Ends at the first poll without a key. It must not be used on a console that has hung up,
    // since that one reports hangup_event at every poll and the loop would go on for good.
    std::vector<KeyPress> keys;
    while (const std::optional<KeyPress> key = console.poll_key()) keys.push_back(*key);
    return keys;
  }

  HANDLE in_ = INVALID_HANDLE_VALUE;
  HANDLE out_ = INVALID_HANDLE_VALUE;
  // original_ is the console as the test program found it; before_ is the known state SetUp made,
  // which a closed Console has to bring back.
  Settings original_;
  Settings before_;
};

TEST_F(WindowsConsoleTest, TakesTheConsoleOverAndGivesItBackExactlyAsItWas) {
  {
    std::unique_ptr<Console> console = open();
    ASSERT_NE(console, nullptr);
    const Settings taken = settings();
    EXPECT_EQ(taken.input_mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u)
        << "keys one by one, not echoed";
    EXPECT_NE(taken.input_mode & ENABLE_WINDOW_INPUT, 0u) << "size changes are reported";
    EXPECT_NE(taken.input_mode & ENABLE_PROCESSED_INPUT, 0u) << "Ctrl-C is a signal";
    EXPECT_EQ(taken.output_mode & ENABLE_WRAP_AT_EOL_OUTPUT, 0u) << "no wrapping at the edge";
    EXPECT_EQ(taken.input_code_page, static_cast<UINT>(CP_UTF8));
    EXPECT_EQ(taken.output_code_page, static_cast<UINT>(CP_UTF8));
    EXPECT_TRUE(taken.cursor_visible);
    EXPECT_EQ(taken.cursor_height, 25u) << "the PC's underline, scan lines 6-7";
    EXPECT_TRUE(console->text_is_utf8());
    EXPECT_EQ(console->rows(), 25);
    EXPECT_EQ(console->columns(), 80);

    // Changes the attribute, the cursor's shape and its visibility, so that closing has more to
    // undo than what opening did.
    console->set_colors(color::white, color::blue);
    console->clear_screen();
    console->set_cursor_shape(cursor_shape::block);
    console->set_cursor_visible(false);
    console->write_text("changed");
    console->flush();
    EXPECT_NE(settings(), before_);
  }
  // The block's end has destroyed the Console, and that alone has to give everything back.
  EXPECT_EQ(settings(), before_);
}

TEST_F(WindowsConsoleTest, CtrlCAsAKeyTurnsProcessedInputOff) {
  TerminalOptions options;
  options.ctrl_c_as_key = true;
  std::unique_ptr<Console> console = open(options);
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(settings().input_mode & ENABLE_PROCESSED_INPUT, 0u);
  // The record as Windows makes it for Ctrl-C when it is not turned into a signal: the character
  // is 3 and a Ctrl bit is set.
  put_key(true, 'C', 46, 3, LEFT_CTRL_PRESSED);
  EXPECT_EQ(keys(*console), std::vector<KeyPress>{ordinary(key::ctrl_c)});
}

TEST_F(WindowsConsoleTest, TextLandsInTheWindowsCellsInThePcAttribute) {
  // The window in the middle of a taller, wider buffer: row 1 is the
  // window's first row, not the buffer's.
  shape(100, 60, {10, 20, 89, 44});
  // One mark above and left of the window and one below and right of it, both inside the 100 x 60
  // buffer. A clear that took in the whole buffer would wipe them.
  for (const COORD at : {COORD{0, 0}, COORD{95, 50}}) {
    SetConsoleCursorPosition(out_, at);
    DWORD written = 0;
    WriteConsoleW(out_, L"#", 1, &written, nullptr);
  }
  // (The window followed the cursor there.)
  const SMALL_RECT window{10, 20, 89, 44};
  // Printing the marks may have scrolled the window, so it goes back to its place, with the cursor
  // inside it, before the console is opened.
  SetConsoleWindowInfo(out_, TRUE, &window);
  SetConsoleCursorPosition(out_, {10, 20});
  std::unique_ptr<Console> console = open();
  ASSERT_NE(console, nullptr);
  ASSERT_EQ(console->rows(), 25);
  ASSERT_EQ(console->columns(), 80);
  console->set_colors(color::cyan, color::black);
  console->clear_screen();
  console->set_colors(color::cyan, color::red);
  console->move_cursor(2, 5);
  console->write_text("Hello");
  console->set_colors(color::white, color::blue);
  console->write_text("!");
  console->move_cursor(3, 1);
  console->write_text("a\tb\x01");  // control characters are never sent
  console->move_cursor(4, 78);
  // Starts at column 78 of 80, so "edg" fits and the last letter is dropped.
  console->write_text("edge");  // what falls past the last column is not written
  console->move_cursor(6, 10);
  // The screen is looked at only after a flush, which brings the console up to date with what was
  // drawn.
  console->flush();

  EXPECT_EQ(text_at(2, 1, 11), L"    Hello! ");
  // The low four bits of an attribute are the foreground and the next four the background: cyan 3
  // on red 4 is 0x43, white 15 on blue 1 is 0x1F.
  EXPECT_EQ(attribute_at(2, 4), 0x03) << "the clear's cyan on black";
  EXPECT_EQ(attribute_at(2, 5), 0x43) << "cyan on red";
  EXPECT_EQ(attribute_at(2, 9), 0x43);
  EXPECT_EQ(attribute_at(2, 10), 0x1F) << "white on blue";
  EXPECT_EQ(attribute_at(2, 11), 0x03);
  EXPECT_EQ(text_at(3, 1, 5), L"a?b? ");
  EXPECT_EQ(text_at(4, 77, 4), L" edg");
  EXPECT_EQ(text_at(5, 1, 4), L"    ") << "nothing wrapped onto the next row";
  EXPECT_EQ(console_cursor(), (std::pair{6, 10}));
  EXPECT_EQ(console->cursor_row(), 6);
  EXPECT_EQ(console->cursor_column(), 10);
  // The buffer outside the window is untouched, by the clear too.
  wchar_t outside[2] = {};
  DWORD read = 0;
  // Read at plain buffer coordinates, since cell() counts from the window's corner.
  ReadConsoleOutputCharacterW(out_, outside, 1, {0, 0}, &read);
  ReadConsoleOutputCharacterW(out_, outside + 1, 1, {95, 50}, &read);
  EXPECT_EQ(std::wstring(outside, 2), L"##");
}

// The terminal's own colours are the console's attribute when it opened;
// reverse swaps the pair, underline is the console's underscore.
TEST_F(WindowsConsoleTest, TheTerminalsOwnColoursAndTheStylesAreAttributes) {
  std::unique_ptr<Console> console = open();
  ASSERT_NE(console, nullptr);
  // 0x2E here, the attribute SetUp put on the console before it was opened.
  const WORD own = start_attributes & 0xFF;
  console->set_colors(color::terminal_default, color::terminal_default);
  console->clear_screen();
  console->move_cursor(2, 1);
  console->write_text("a");
  console->set_colors(color::terminal_default, color::blue);
  console->write_text("b");
  console->set_text_style(text_style::reverse);
  console->set_colors(color::white, color::blue);
  console->write_text("c");
  console->set_text_style(text_style::underline);
  console->write_text("d");
  console->flush();
  EXPECT_EQ(attribute_at(1, 1), own) << "the clear";
  EXPECT_EQ(attribute_at(2, 1), own);
  // Only the background was named, so the foreground stays the console's own: 0x2E gives 0x0E, and
  // blue in the upper half makes 0x1E.
  EXPECT_EQ(attribute_at(2, 2), (own & 0x0F) | 0x10);
  // Reverse swaps the two halves, 0x1F to 0xF1, in the attribute itself rather than through a
  // console flag. Underline keeps the colours and adds its bit.
  EXPECT_EQ(attribute_at(2, 3), 0xF1) << "white on blue reversed";
  EXPECT_EQ(attribute_at(2, 4), 0x1F | COMMON_LVB_UNDERSCORE);
  EXPECT_THROW(console->set_colors(17, color::black), std::invalid_argument);
  console->set_text_style(text_style::plain);
  console->set_colors(color::white, color::blue);
  // With every style on, a clear that used them would leave 0xF1 with the underscore bit. Plain
  // 0x1F shows that it takes the colours only.
  console->set_text_style(text_style::all);
  console->clear_screen();
  console->flush();
  EXPECT_EQ(attribute_at(3, 3), 0x1F) << "a clear blanks in the colours alone";
}

TEST_F(WindowsConsoleTest, UnicodeTextIsWrittenAsUtf16) {
  std::unique_ptr<Console> console = open();
  ASSERT_NE(console, nullptr);
  console->clear_screen();
  console->move_cursor(1, 1);
  // Nine bytes become six cells: the accented letter has two bytes and the euro sign three, yet
  // each is one UTF-16 unit.
  console->write_text("Jos\xc3\xa9 \xe2\x82\xac");
  console->flush();
  EXPECT_EQ(text_at(1, 1, 6), L"Jos\u00e9 \u20ac");
}

TEST_F(WindowsConsoleTest, TheCursorsHeightIsItsShareOfTheScanLines) {
  std::unique_ptr<Console> console = open();
  ASSERT_NE(console, nullptr);
  struct Case {
    CursorShape shape;
    DWORD height;
  };
  const Case cases[] = {{cursor_shape::block, 100},
                        {cursor_shape::bar, 12},
                        {cursor_shape::underline, 25},
                        {{4, 7}, 50}};
  for (const Case& c : cases) {
    console->set_cursor_shape(c.shape);
    console->flush();
    EXPECT_EQ(settings().cursor_height, c.height) << c.shape.first_line << "-" << c.shape.last_line;
  }
  // The last case left the cursor at 50, which has to outlast hiding and showing.
  console->set_cursor_visible(false);
  console->flush();
  EXPECT_FALSE(settings().cursor_visible);
  EXPECT_EQ(settings().cursor_height, 50u) << "hiding keeps the shape";
  console->set_cursor_visible(true);
  console->flush();
  EXPECT_TRUE(settings().cursor_visible);
  EXPECT_EQ(settings().cursor_height, 50u);
}

TEST_F(WindowsConsoleTest, KeysComeFromTheConsolesInputInOrder) {
  std::unique_ptr<Console> console = open();
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(console->poll_key(), std::nullopt) << "nothing waiting: nothing, at once";
  // Ten records make seven keys: the release and the Shift press on its own give none, and the two
  // surrogate halves give one.
  put_key(true, 'A', 30, L'a');
  put_key(false, 'A', 30, L'a');
  put_key(true, VK_ESCAPE, 1, 0);
  put_key(true, VK_F1, 59, 0);
  put_key(true, VK_SHIFT, 42, 0, SHIFT_PRESSED);
  put_key(true, VK_TAB, 15, L'\t', SHIFT_PRESSED);
  // One character in two records, as UTF-16 splits it: 0x10000 + (0x3C << 10) + 0x1E9 = 0x1F1E9.
  // The first half has to be kept until the second arrives.
  put_key(true, 0, 0, 0xD83C);
  put_key(true, 0, 0, 0xDDE9);
  put_key(true, VK_RIGHT, 77, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY);
  put_key(true, VK_RETURN, 28, L'\r');
  const std::vector<KeyPress> expected{
      ordinary('a'),     ordinary(key::escape),      extended(scan::f1),  extended(scan::shift_tab),
      ordinary(0x1F1E9), extended(scan::ctrl_right), ordinary(key::enter)};
  EXPECT_EQ(keys(*console), expected);
  EXPECT_EQ(records_waiting(), 0u) << "every record was taken out";
}

TEST_F(WindowsConsoleTest, RecordsThatMakeNoKeyAreTakenOutSoThatWaitingWaits) {
  std::unique_ptr<Console> console = open();
  ASSERT_NE(console, nullptr);
  // None of the three records is a key. Left in the input they would keep its handle signalled,
  // and a wait would return at once again and again with no key to show for it.
  put_key(false, 'A', 30, L'a');
  put_key(true, VK_SHIFT, 42, 0, SHIFT_PRESSED);
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  focus.Event.FocusEvent.bSetFocus = TRUE;
  put(focus);
  EXPECT_EQ(console->poll_key(), std::nullopt);
  EXPECT_EQ(records_waiting(), 0u);
  // With a key waiting, wait_for_key returns and the key is there.
  put_key(true, 'B', 48, L'b');
  // The key has to be put in first: this wait has no time limit and would block the test without
  // it.
  console->wait_for_key();
  EXPECT_EQ(console->poll_key(), ordinary('b'));
}

// A program's own loop waits on the console's input handle: signalled
// while a record waits, quiet once poll_key has taken them; the timed
// wait keeps its deadline.
TEST_F(WindowsConsoleTest, TheWaitHandleAndTheTimedWaitFollowTheConsolesInput) {
  std::unique_ptr<Console> console = open();
  ASSERT_NE(console, nullptr);
  const HANDLE handle = reinterpret_cast<HANDLE>(console->wait_handle());
  ASSERT_NE(console->wait_handle(), no_wait_handle);
  EXPECT_EQ(console->next_deadline(), std::nullopt) << "no timer of its own";
  // Takes out whatever opening may have left in the input, so that the handle is quiet for the
  // next check. The keys themselves do not matter.
  keys(*console);
  // A timeout of 0 only asks whether the handle is signalled, without waiting.
  EXPECT_EQ(WaitForSingleObject(handle, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  const auto start = std::chrono::steady_clock::now();
  // The duration form: false means that the time ran out without a key, and the next check makes
  // sure that it did not give up early.
  EXPECT_FALSE(console->wait_for_key(std::chrono::milliseconds(50)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  put_key(true, 'C', 46, L'c');
  EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
  // The deadline form. The key is already there, so the 20 seconds are only an upper limit for a
  // wait that fails to notice it.
  EXPECT_TRUE(console->wait_for_key(std::chrono::steady_clock::now() + std::chrono::seconds(20)));
  EXPECT_EQ(keys(*console), std::vector<KeyPress>{ordinary('c')});
  EXPECT_EQ(WaitForSingleObject(handle, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(WindowsConsoleTest, AResizeIsReportedOnceAndTheScreenDrawnAgain) {
  std::unique_ptr<Console> console = open();
  ASSERT_NE(console, nullptr);
  console->set_colors(color::cyan, color::red);
  console->clear_screen();
  console->move_cursor(3, 4);
  console->write_text("kept");
  console->flush();
  // As the user would: a smaller window and buffer. The console reports the
  // buffer's new size (Wine does; the record is put in for one that does not).
  shape(60, 20, {0, 0, 59, 19});
  // shape() ends by emptying the input, so the size record has to be put in after it.
  INPUT_RECORD resized{};
  resized.EventType = WINDOW_BUFFER_SIZE_EVENT;
  resized.Event.WindowBufferSizeEvent.dwSize = {60, 20};
  put(resized);
  // Someone else's writing, which the redraw covers.
  write_at(3, 1, L"xxxxxxxxxx");
  // Queued behind the size change, this key shows that the resize comes first and swallows nothing
  // that follows it.
  put_key(true, 'A', 30, L'a');
  EXPECT_EQ(console->poll_key(), resize_event);
  EXPECT_EQ(console->rows(), 20);
  EXPECT_EQ(console->columns(), 60);
  EXPECT_EQ(console->poll_key(), ordinary('a'));
  EXPECT_EQ(console->poll_key(), std::nullopt) << "one resize_event for one change";
  // "kept" stands in columns 4 to 7. The spaces around it are as telling as the word: the redraw
  // also covers the x's in cells where nothing but the clear had drawn.
  EXPECT_EQ(text_at(3, 1, 8), L"   kept ");
  EXPECT_EQ(attribute_at(3, 1), 0x43);
}

TEST_F(WindowsConsoleTest, ClicksAreAskedForWithQuickEditOffAndComeAsClickEvents) {
  std::unique_ptr<Console> console = open();
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(settings().input_mode & ENABLE_MOUSE_INPUT, 0u) << "off when the console opens";
  EXPECT_NE(settings().input_mode & ENABLE_QUICK_EDIT_MODE, 0u) << "the user's Quick Edit stays";
  ASSERT_TRUE(console->report_clicks(true));
  EXPECT_NE(settings().input_mode & ENABLE_MOUSE_INPUT, 0u);
  EXPECT_EQ(settings().input_mode & ENABLE_QUICK_EDIT_MODE, 0u);

  INPUT_RECORD mouse{};
  mouse.EventType = MOUSE_EVENT;
  // Mouse records carry buffer coordinates, so cell() translates on the way in and the Console has
  // to translate back to row 3, column 10.
  mouse.Event.MouseEvent.dwMousePosition = cell(3, 10);
  mouse.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
  put(mouse);
  // The same record with no button down. It must not count as a second click, yet it has to be
  // taken out of the input.
  mouse.Event.MouseEvent.dwButtonState = 0;  // the release
  put(mouse);
  EXPECT_EQ(console->poll_key(), click_event);
  EXPECT_EQ(console->take_click(), (MouseClick{3, 10}));
  EXPECT_EQ(console->poll_key(), std::nullopt);
  // The click was handed out once already, so a second take gives an empty one.
  EXPECT_EQ(console->take_click(), MouseClick{});

  console->report_clicks(false);
  EXPECT_EQ(settings().input_mode & ENABLE_MOUSE_INPUT, 0u);
  EXPECT_NE(settings().input_mode & ENABLE_QUICK_EDIT_MODE, 0u) << "Quick Edit is back";
}

TEST_F(WindowsConsoleTest, TheCursorIsLeftOnTheLineBelowTheLastRowWritten) {
  // A window that starts at buffer row 10, so a cursor placed by the buffer's rows instead of the
  // window's would end up elsewhere.
  shape(80, 50, {0, 10, 79, 34});
  {
    std::unique_ptr<Console> console = open();
    ASSERT_NE(console, nullptr);
    console->clear_screen();
    console->move_cursor(5, 20);
    console->write_text("last");
    console->move_cursor(2, 1);
    console->write_text("first");
    // The lowest row written counts, not the cursor's last place or the last text: row 5 was
    // written before row 2 and the cursor ends in row 1, yet it is left in row 6.
    console->move_cursor(1, 1);
  }
  EXPECT_EQ(console_cursor(), (std::pair{6, 1}));
  EXPECT_EQ(text_at(5, 20, 4), L"last");
}

TEST_F(WindowsConsoleTest, FindCursorStartsAtTheConsolesCursorClearingNothing) {
  // Eight characters from column 1 leave the cursor in column 9, where the console is expected to
  // start.
  write_at(3, 1, L"prompt> ");
  {
    TerminalOptions options;
    options.find_cursor = true;
    std::unique_ptr<Console> console = open(options);
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->cursor_row(), 3);
    EXPECT_EQ(console->cursor_column(), 9);
    console->write_text("answer");
    console->flush();
    EXPECT_EQ(text_at(3, 1, 14), L"prompt> answer");
  }
  // Closing steps down from row 3, the only row written, to the start of row 4, so a shell's
  // prompt would not land on the answer.
  EXPECT_EQ(console_cursor(), (std::pair{4, 1})) << "below the prompt's line";
}

TEST_F(WindowsConsoleTest, FreshRowsScrollTheContentUpForRoom) {
  // A buffer as tall as its window, as a terminal is: the lines scroll up.
  shape(80, 10, {0, 0, 79, 9});
  for (int row = 1; row <= 9; ++row) write_at(row, 1, L"line " + std::to_wstring(row));
  SetConsoleCursorPosition(out_, cell(10, 1));
  TerminalOptions options;
  options.find_cursor = true;
  options.fresh_rows = 4;
  std::unique_ptr<Console> console = open(options);
  ASSERT_NE(console, nullptr);
  // One line was left below the cursor's; three more were made.
  EXPECT_EQ(console->cursor_row(), 7);
  EXPECT_EQ(console->cursor_column(), 1);
  EXPECT_EQ(text_at(6, 1, 6), L"line 9");
  EXPECT_EQ(text_at(1, 1, 6), L"line 4");
  EXPECT_EQ(text_at(7, 1, 6), L"      ");
  console->write_text("form");
  console->flush();
  EXPECT_EQ(text_at(7, 1, 4), L"form");
}

TEST_F(WindowsConsoleTest, OneConsoleAtATime) {
  std::unique_ptr<Console> first = open();
  ASSERT_NE(first, nullptr);
  TerminalOptions options;
  options.device = TerminalOptions::Device::controlling_terminal;
  std::string error;
  EXPECT_EQ(open_terminal(1, 1, options, error), nullptr);
  EXPECT_EQ(error, "the terminal is already open");
  // Destroying the first console is what frees the terminal for the next one. The second console
  // is a temporary and closes again at the end of its statement.
  first.reset();
  EXPECT_NE(open_terminal(1, 1, options, error), nullptr) << error;
}

TEST_F(WindowsConsoleTest, RefusalsSayWhyInOneLineAndChangeNothing) {
  TerminalOptions controlling;
  controlling.device = TerminalOptions::Device::controlling_terminal;
  TerminalOptions descriptors;
  descriptors.device = TerminalOptions::Device::descriptors;
  descriptors.input_fd = 0;
  descriptors.output_fd = 1;
  struct Case {
    TerminalOptions options;
    int rows;
    int columns;
    std::string error;
  };
  // The arguments are rows then columns, but the message gives columns first: 26 rows and 80
  // columns read as 80x26. A window of exactly the size asked for would do; these cases each ask
  // for one more.
  const Case cases[] = {
      {controlling, 26, 80,
       "the console window is 80x25; at least 80x26 (columns x rows) is needed"},
      {controlling, 25, 81,
       "the console window is 80x25; at least 81x25 (columns x rows) is needed"},
      // Here standard output is a file.
      {TerminalOptions{}, 1, 1,
       "standard output is not a console (it is redirected, or there is no console)"},
      {descriptors, 1, 1, "output_fd 1 is not a console"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(open_terminal(c.rows, c.columns, c.options, error), nullptr);
    EXPECT_EQ(error, c.error);
    // Checked after every refusal, so none of them may leave a mode, code page or cursor changed
    // behind it.
    EXPECT_EQ(settings(), before_);
  }
}

// The program's own console handler, which goes on after Ctrl-C.
HANDLE program_handler_called = nullptr;
// Windows calls this on a thread of its own. Returning TRUE ends the chain of handlers, which
// keeps the default one from ending the test program; other events are passed on.
BOOL WINAPI program_handler(DWORD event) {
  if (event != CTRL_C_EVENT) return FALSE;
  SetEvent(program_handler_called);
  return TRUE;
}

TEST_F(WindowsConsoleTest, CtrlCGivesTheConsoleBackAndTheConsoleTakesItAgainIfTheProgramGoesOn) {
  // An auto-reset event, not signalled at first. It has to exist before the handler is registered,
  // since the handler uses it.
  program_handler_called = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Windows calls handlers in reverse order of registration, so the program's has to be registered
  // before the console opens for the console's to run first.
  SetConsoleCtrlHandler(program_handler, TRUE);
  std::unique_ptr<Console> console = open();
  ASSERT_NE(console, nullptr);
  console->clear_screen();
  console->write_text("drawn");
  console->set_cursor_shape(cursor_shape::block);
  console->flush();
  // Taken after the flush, so it includes the block cursor; taking the console again has to bring
  // that back too and not only the modes set at opening.
  const Settings taken = settings();
  ASSERT_NE(taken, before_);

  // The console's handler runs first, then the program's.
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  // The handlers run on another thread. Waiting for the event makes sure that both have run before
  // the settings are read, and the 30 seconds only bound a failure.
  ASSERT_EQ(WaitForSingleObject(program_handler_called, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(settings(), before_) << "given back before the program's handler ran";

  // Spoils the drawn text while the console is given back, so that finding "drawn" later proves a
  // redraw and not just untouched cells.
  write_at(1, 1, L"xxxxx");
  // No key comes of this, but the poll is where the console notices that the program has gone on
  // and takes the terminal back.
  EXPECT_EQ(console->poll_key(), std::nullopt);
  EXPECT_EQ(settings(), taken) << "taken again";
  EXPECT_EQ(text_at(1, 1, 5), L"drawn") << "and drawn again";

  // The console goes first, then the handler is unregistered, and only then is the event closed,
  // because the handler would otherwise signal a closed handle.
  console.reset();
  SetConsoleCtrlHandler(program_handler, FALSE);
  CloseHandle(program_handler_called);
}

TEST_F(WindowsConsoleTest, CtrlCAsAKeyWhereTheConsoleSignalsItAllTheSame) {
  TerminalOptions options;
  options.ctrl_c_as_key = true;
  std::unique_ptr<Console> console = open(options);
  ASSERT_NE(console, nullptr);
  // Wine's console signals Ctrl-C even with processed input off; the
  // handler turns it into the key.
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  // Waits on the console's input itself, since the key is expected there and keys() would return
  // at once with nothing if it polled too early.
  ASSERT_EQ(WaitForSingleObject(in_, 30000), WAIT_OBJECT_0) << "the key came";
  EXPECT_EQ(keys(*console), std::vector<KeyPress>{ordinary(key::ctrl_c)});
  EXPECT_EQ(settings().input_mode & ENABLE_PROCESSED_INPUT, 0u) << "the console is still ours";
}

// A console whose input has gone (here its handle is closed under it, as
// when the console is freed) has hung up: no exit, the event instead,
// again at every poll, a wait that returns at once, and the settings it
// can still reach given back.
TEST_F(WindowsConsoleTest, AFailedReadIsAHangUpWithWhatCanBeGivenBackGivenBack) {
  TerminalOptions options;
  options.device = TerminalOptions::Device::descriptors;
  // The descriptor takes over the handle, so _close closes both. That makes it possible to take
  // the input away from under the Console while in_ and out_ stay open for the test.
  options.input_fd = _open_osfhandle(reinterpret_cast<intptr_t>(open_device(L"CONIN$")), 0);
  options.output_fd = _open_osfhandle(reinterpret_cast<intptr_t>(open_device(L"CONOUT$")), 0);
  ASSERT_GE(options.input_fd, 0);
  ASSERT_GE(options.output_fd, 0);
  std::string error;
  std::unique_ptr<Console> console = open_terminal(1, 1, options, error);
  ASSERT_NE(console, nullptr) << error;
  console->clear_screen();
  console->write_text("drawn");
  console->set_cursor_shape(cursor_shape::block);
  console->flush();
  ASSERT_NE(settings(), before_);
  EXPECT_FALSE(console->hung_up());

  // From here on a read of the console's input fails. The output descriptor still works, so the
  // output settings can be given back.
  _close(options.input_fd);
  EXPECT_EQ(console->poll_key(), hangup_event);
  EXPECT_TRUE(console->hung_up());
  for (int i = 0; i < 3; ++i) {
    // Has no time limit, so the test would hang here if a hung-up console still waited for input.
    console->wait_for_key();
    EXPECT_EQ(console->poll_key(), hangup_event);
  }
  // Already given back at the hang-up, before the Console is destroyed. The input mode is left out
  // of the comparison, as the Console could only restore it through the closed handle.
  Settings now = settings();
  now.input_mode = before_.input_mode;  // its handle is gone
  EXPECT_EQ(now, before_);
  console->move_cursor(1, 1);
  // As long as "drawn" and two blanks, and written to the same cells, so a single letter let
  // through after the hang-up would show in the text read below.
  console->write_text("dropped");
  console->flush();
  console.reset();
  EXPECT_EQ(text_at(1, 1, 7), L"drawn  ");
  EXPECT_EQ(settings().attributes, before_.attributes);
  // Closed only after the Console is gone, since it could still write through this descriptor
  // until then.
  _close(options.output_fd);
}

}  // namespace
}  // namespace fieldentry
