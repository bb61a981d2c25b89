// The Windows console's key and mouse records as key presses and clicks,
// and its rules for the cursor's height and the colour attribute.
#include "terminal/windows/windows_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/windows/windows_console.h"

namespace fieldentry {
namespace {

// Tables of made-up console records go through the readers, and what comes out is compared with
// the expected keys or clicks. A key case is turned into events by down and up, run by keys_of
// through a reader of its own, and compared as text made by shown. The mouse steps instead share
// one reader, so their order is part of the test. The remaining tests call plain functions, which
// turn virtual keys, scan lines and colours into numbers the PC or the console uses.
WindowsKeyEvent down(std::uint16_t vk, std::uint16_t scan, char16_t c, std::uint32_t state = 0) {
  return {true, vk, scan, c, state};
}
// Releases matter although they mostly bring nothing: the release of Alt carries the character
// composed on the keypad, and a release can fall between the two halves of a surrogate pair.
WindowsKeyEvent up(std::uint16_t vk, std::uint16_t scan, char16_t c, std::uint32_t state = 0) {
  return {false, vk, scan, c, state};
}

// Runs the events in order and returns the keys of them all in one list. Which event brought which
// key is lost, so a case checks the sequence and not the moment a key appears.
std::vector<KeyPress> keys_of(const std::vector<WindowsKeyEvent>& events) {
  // A reader carries state from one event to the next, such as a high surrogate waiting for its
  // low half. A new one per call keeps a case from changing the result of the next.
  WindowsKeyReader reader;
  std::vector<KeyPress> keys;
  // read appends to keys rather than returning one key, as an event may bring none, one or two. An
  // 'a' after a lone high half leaves two in the list: unknown, then 'a'.
  for (const WindowsKeyEvent& event : events) reader.read(event, keys);
  return keys;
}

// Text makes a failed comparison readable: an extended key with code 87 reads "x87 ", an ordinary
// one with code 97 reads "o97 ". The letter keeps apart an ordinary and an extended key of the
// same code, and an empty list gives an empty string.
std::string shown(const std::vector<KeyPress>& keys) {
  std::string text;
  for (const KeyPress& key : keys) {
    // The space ends each code, so that codes 1 and 11 cannot read like 11 and 1.
    text += (key.extended ? "x" : "o") + std::to_string(key.code) + " ";
  }
  return text;
}

// Expected where a press is reported but has no code of its own. That differs from an empty list,
// which says the reader must stay silent, as for a lone Shift or a dead key.
constexpr KeyPress unknown = extended(scan::unknown);
// The console sets this flag for the grey navigation keys, which share virtual key and scan code
// with the keypad's. It decides a case below: Alt+End with the flag is an unknown key, without it
// part of an Alt+numpad entry that brings nothing.
constexpr std::uint32_t enhanced = ENHANCED_KEY;

struct KeyCase {
  const char* what;
  std::vector<WindowsKeyEvent> events;
  // The complete output for the events, in order. Left empty, it demands that nothing at all comes
  // out.
  std::vector<KeyPress> keys;
};

// Modifiers are judged together with the character. Right Alt with Left Ctrl and '@' is AltGr and
// gives '@', while Alt alone with 'x' gives unknown, and Ctrl+Alt+K without a character gives
// nothing. So a check for Alt must also look at Ctrl, or AltGr layouts lose characters. The lock
// bits in the state must be masked out first, or Left with Num Lock on would count as a modified
// key.
TEST(WindowsKeys, RecordsBecomeTheKeysOfThePcKeyboard) {
  // Order matters within a case. For Alt+numpad, the presses of 2, 3 and 3 under Alt bring
  // nothing, then Alt's release with U+00E9 brings 0xE9. Treating those presses as modified keys
  // would put unknown keys before the character.
  const KeyCase cases[] = {
      {"a letter, then its release", {down('A', 30, u'a'), up('A', 30, u'a')}, {ordinary('a')}},
      {"Shift+a: the character, not the Shift",
       {down(VK_SHIFT, 42, 0, SHIFT_PRESSED), down('A', 30, u'A', SHIFT_PRESSED)},
       {ordinary('A')}},
      {"Enter", {down(VK_RETURN, 28, u'\r')}, {ordinary(key::enter)}},
      {"the keypad's Enter", {down(VK_RETURN, 28, u'\r', enhanced)}, {ordinary(key::enter)}},
      {"Backspace", {down(VK_BACK, 14, u'\b')}, {ordinary(key::backspace)}},
      {"DEL (Ctrl+Backspace) is Backspace",
       {down(VK_BACK, 14, 0x7F, LEFT_CTRL_PRESSED)},
       {ordinary(key::backspace)}},
      {"Tab", {down(VK_TAB, 15, u'\t')}, {ordinary(key::tab)}},
      {"Esc with its character", {down(VK_ESCAPE, 1, 27)}, {ordinary(key::escape)}},
      {"Esc without one (Wine)", {down(VK_ESCAPE, 1, 0)}, {ordinary(key::escape)}},
      {"Ctrl+C with processed input off",
       {down('C', 46, 3, LEFT_CTRL_PRESSED)},
       {ordinary(key::ctrl_c)}},
      {"a control character (Ctrl+A)", {down('A', 30, 1, RIGHT_CTRL_PRESSED)}, {ordinary(1)}},
      {"F1, F5, F10",
       {down(VK_F1, 59, 0), down(VK_F5, 63, 0), down(VK_F10, 68, 0)},
       {extended(scan::f1), extended(scan::f5), extended(scan::f10)}},
      {"the grey Home, End, Page Up, Page Down",
       {down(VK_HOME, 71, 0, enhanced), down(VK_END, 79, 0, enhanced),
        down(VK_PRIOR, 73, 0, enhanced), down(VK_NEXT, 81, 0, enhanced)},
       {extended(scan::home), extended(scan::end), extended(scan::page_up),
        extended(scan::page_down)}},
      {"the arrows",
       {down(VK_UP, 72, 0), down(VK_DOWN, 80, 0), down(VK_LEFT, 75, 0), down(VK_RIGHT, 77, 0)},
       {extended(scan::up), extended(scan::down), extended(scan::left), extended(scan::right)}},
      {"Insert and Delete",
       {down(VK_INSERT, 82, 0, enhanced), down(VK_DELETE, 83, 0, enhanced)},
       {extended(scan::insert), extended(scan::del)}},
      {"the keypad's Home without Num Lock", {down(VK_HOME, 71, 0)}, {extended(scan::home)}},
      {"F11 and F12, which the field does not know",
       {down(VK_F11, 87, 0), down(VK_F12, 88, 0)},
       {extended(87), extended(88)}},
      {"the scan code wins over the virtual key", {down(VK_F2, 60, 0)}, {extended(scan::f2)}},
      {"Shift-Tab (Wine: Shift down first)",
       {down(VK_SHIFT, 42, 0, SHIFT_PRESSED), down(VK_TAB, 15, u'\t', SHIFT_PRESSED)},
       {extended(scan::shift_tab)}},
      {"Ctrl+Left and Ctrl+Right",
       {down(VK_CONTROL, 29, 0, LEFT_CTRL_PRESSED),
        down(VK_LEFT, 75, 0, LEFT_CTRL_PRESSED | enhanced),
        down(VK_RIGHT, 77, 0, RIGHT_CTRL_PRESSED | enhanced)},
       {extended(scan::ctrl_left), extended(scan::ctrl_right)}},
      {"Alt+Down", {down(VK_DOWN, 80, 0, LEFT_ALT_PRESSED | enhanced)}, {extended(scan::alt_down)}},
      {"other modified keys are unknown",
       {down(VK_UP, 72, 0, SHIFT_PRESSED), down(VK_UP, 72, 0, LEFT_CTRL_PRESSED | SHIFT_PRESSED),
        down(VK_HOME, 71, 0, LEFT_CTRL_PRESSED), down(VK_F1, 59, 0, LEFT_ALT_PRESSED)},
       {unknown, unknown, unknown, unknown}},
      {"Num Lock, Caps Lock and Scroll Lock are no modifiers",
       {down(VK_LEFT, 75, 0, NUMLOCK_ON | CAPSLOCK_ON | SCROLLLOCK_ON)},
       {extended(scan::left)}},
      {"lone modifiers and locks bring nothing",
       {down(VK_SHIFT, 42, 0, SHIFT_PRESSED), down(VK_CONTROL, 29, 0, LEFT_CTRL_PRESSED),
        down(VK_MENU, 56, 0, LEFT_ALT_PRESSED), down(VK_LWIN, 91, 0, enhanced),
        down(VK_RMENU, 56, 0, RIGHT_ALT_PRESSED | enhanced), down(VK_CAPITAL, 58, 0),
        down(VK_NUMLOCK, 69, 0, enhanced), down(VK_SCROLL, 70, 0)},
       {}},
      {"releases bring nothing", {up(VK_F1, 59, 0), up(VK_RETURN, 28, u'\r')}, {}},
      {"AltGr (Ctrl+Alt) characters are characters",
       {down('Q', 16, u'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED),
        down(VK_OEM_PLUS, 27, u'~', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED)},
       {ordinary('@'), ordinary('~')}},
      {"Alt+letter without Ctrl is unknown", {down('X', 45, u'x', LEFT_ALT_PRESSED)}, {unknown}},
      {"Alt with B, D, F and W, Shift or not, are the PC's Alt codes",
       {down('B', 48, u'b', LEFT_ALT_PRESSED), down('D', 32, u'd', LEFT_ALT_PRESSED),
        down('F', 33, u'F', LEFT_ALT_PRESSED | SHIFT_PRESSED),
        down('W', 17, u'w', RIGHT_ALT_PRESSED)},
       {extended(scan::alt_b), extended(scan::alt_d), extended(scan::alt_f),
        extended(scan::alt_w)}},
      {"AltGr with B is its character, not Alt-B",
       {down('B', 48, u'{', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED)},
       {ordinary('{')}},
      {"Shift with Left, Right, Home and End, and Ctrl+Shift with Left and Right",
       {down(VK_LEFT, 75, 0, SHIFT_PRESSED | enhanced), down(VK_RIGHT, 77, 0, SHIFT_PRESSED),
        down(VK_HOME, 71, 0, SHIFT_PRESSED | enhanced), down(VK_END, 79, 0, SHIFT_PRESSED),
        down(VK_LEFT, 75, 0, LEFT_CTRL_PRESSED | SHIFT_PRESSED | enhanced),
        down(VK_RIGHT, 77, 0, RIGHT_CTRL_PRESSED | SHIFT_PRESSED)},
       {extended(scan::shift_left), extended(scan::shift_right), extended(scan::shift_home),
        extended(scan::shift_end), extended(scan::shift_ctrl_left),
        extended(scan::shift_ctrl_right)}},
      {"Shift with the other moving keys, and Alt+Shift+Left, are unknown",
       {down(VK_DOWN, 80, 0, SHIFT_PRESSED), down(VK_PRIOR, 73, 0, SHIFT_PRESSED),
        down(VK_LEFT, 75, 0, LEFT_ALT_PRESSED | SHIFT_PRESSED)},
       {unknown, unknown, unknown}},
      {"Ctrl+Z, Ctrl+_ and Ctrl+/",
       {down('Z', 44, 26, LEFT_CTRL_PRESSED),
        down(VK_OEM_MINUS, 12, 31, LEFT_CTRL_PRESSED | SHIFT_PRESSED),
        down(VK_OEM_2, 53, 0, RIGHT_CTRL_PRESSED)},
       {ordinary(key::ctrl_z), ordinary(key::ctrl_underscore), ordinary(key::ctrl_underscore)}},
      {"/ with Alt or Shift is not Ctrl-_",
       {down(VK_OEM_2, 53, 0, LEFT_ALT_PRESSED),
        down(VK_OEM_2, 53, 0, LEFT_CTRL_PRESSED | SHIFT_PRESSED)},
       {}},
      {"an Alt+numpad character comes with Alt's release, the digits bring nothing",
       {down(VK_MENU, 56, 0, LEFT_ALT_PRESSED), down(VK_NUMPAD2, 80, 0, LEFT_ALT_PRESSED),
        down(VK_NUMPAD3, 81, 0, LEFT_ALT_PRESSED), down(VK_NUMPAD3, 81, 0, LEFT_ALT_PRESSED),
        up(VK_MENU, 56, u'\u00e9')},
       {ordinary(0xE9)}},
      {"the same without Num Lock: the keypad's navigation keys with Alt",
       {down(VK_MENU, 56, 0, LEFT_ALT_PRESSED), down(VK_INSERT, 82, 0, LEFT_ALT_PRESSED),
        down(VK_END, 79, 0, LEFT_ALT_PRESSED), down(VK_DOWN, 80, 0, LEFT_ALT_PRESSED),
        up(VK_MENU, 56, u'\u00c6')},
       {ordinary(0xC6)}},
      {"Alt with the grey navigation keys is a modified key",
       {down(VK_END, 79, 0, LEFT_ALT_PRESSED | enhanced)},
       {unknown}},
      {"Home and End with nothing to tell them by (Wine's ESC [ 1 ~) are unknown",
       {down(0, 0, 0), down(0, 0, 0)},
       {unknown, unknown}},
      {"a virtual key without its scan code gets the PC's",
       {down(VK_HOME, 0, 0), down(VK_DELETE, 0, 0), down(VK_F10, 0, 0), down(VK_NEXT, 0, 0)},
       {extended(scan::home), extended(scan::del), extended(scan::f10), extended(scan::page_down)}},
      {"a key with neither code nor character is unknown", {down(VK_APPS, 0, 0)}, {unknown}},
      {"a dead key brings nothing; its accent comes with the next key",
       {down(VK_OEM_6, 13, 0), up(VK_OEM_6, 13, 0), down('E', 18, u'\u00e9')},
       {ordinary(0xE9)}},
      {"a character key that types nothing (Ctrl+Alt+letter on a US layout)",
       {down('K', 37, 0, LEFT_CTRL_PRESSED | LEFT_ALT_PRESSED), down(VK_SPACE, 57, 0),
        down(VK_NUMPAD5, 76, 0), down(VK_OEM_102, 86, 0)},
       {}},
  };
  for (const KeyCase& c : cases) {
    // EXPECT lets the remaining cases run after a failure, and the case's description tells which
    // one failed.
    EXPECT_EQ(shown(keys_of(c.events)), shown(c.keys)) << c.what;
  }
}

// A pair is joined as 0x10000 plus ten bits from each half. For D83C DDE9, the high half gives
// 0x3C shifted left by ten, 0xF000, and the low half gives 0x1E9, together 0x1F1E9.
TEST(WindowsKeys, CharactersAreCodePointsWithSurrogatePairsJoined) {
  // What follows a high half decides its fate. A low half completes it, a release leaves it
  // waiting, and another press makes it unknown ahead of that press's own key. In D83D D83D DE00
  // the second high half pushes out the first as unknown and then pairs to 0x1F600.
  const KeyCase cases[] = {
      {"é from a UTF-8 terminal (Wine: no key codes)", {down(0, 0, u'\u00e9')}, {ordinary(0xE9)}},
      {"中", {down(0, 0, u'\u4e2d')}, {ordinary(0x4E2D)}},
      {"a pair, as Wine brings U+1F1E9",
       {down(0, 0, 0xD83C), down(0, 0, 0xDDE9)},
       {ordinary(0x1F1E9)}},
      {"the highest code point", {down(0, 0, 0xDBFF), down(0, 0, 0xDFFF)}, {ordinary(0x10FFFF)}},
      {"a pair's release between its halves changes nothing",
       {down(0, 0, 0xD83D), up(0, 0, 0xD83D), down(0, 0, 0xDE00)},
       {ordinary(0x1F600)}},
      {"a low half alone is unknown",
       {down(0, 0, 0xDE00), down('A', 30, u'a')},
       {unknown, ordinary('a')}},
      {"a high half followed by a character: unknown, then the character",
       {down(0, 0, 0xD83D), down('A', 30, u'a')},
       {unknown, ordinary('a')}},
      {"a high half followed by a key without a character",
       {down(0, 0, 0xD83D), down(VK_LEFT, 75, 0)},
       {unknown, extended(scan::left)}},
      {"two high halves: the first is unknown, the second pairs",
       {down(0, 0, 0xD83D), down(0, 0, 0xD83D), down(0, 0, 0xDE00)},
       {unknown, ordinary(0x1F600)}},
      {"a pasted line: characters and Enter",
       {down(0, 0, u'a'), down(0, 0, u'b'), down(VK_RETURN, 28, u'\r'), down(0, 0, u'c')},
       {ordinary('a'), ordinary('b'), ordinary(key::enter), ordinary('c')}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(shown(keys_of(c.events)), shown(c.keys)) << c.what;
  }
}

// The codes cannot be had by counting on from F1: its 59 plus ten would give 69 for F11, which has
// 87.
TEST(WindowsKeys, VirtualKeysWithThePcScanCodes) {
  struct Case {
    std::uint16_t virtual_key;
    // Zero means the function supplies no code, not that the key has none on the keyboard: 'A'
    // expects 0 here, though its records above carry 30.
    int scan;
  };
  const Case cases[] = {
      {VK_F1, scan::f1},
      {VK_F2, scan::f2},
      {VK_F3, scan::f3},
      {VK_F4, scan::f4},
      {VK_F5, scan::f5},
      {VK_F6, scan::f6},
      {VK_F7, scan::f7},
      {VK_F8, scan::f8},
      {VK_F9, scan::f9},
      {VK_F10, scan::f10},
      {VK_F11, 87},
      {VK_F12, 88},
      {VK_HOME, scan::home},
      {VK_UP, scan::up},
      {VK_PRIOR, scan::page_up},
      {VK_LEFT, scan::left},
      {VK_CLEAR, 76},
      {VK_RIGHT, scan::right},
      {VK_END, scan::end},
      {VK_DOWN, scan::down},
      {VK_NEXT, scan::page_down},
      {VK_INSERT, scan::insert},
      {VK_DELETE, scan::del},
      {'A', 0},
      {VK_RETURN, 0},
      {VK_APPS, 0},
      {0, 0},
  };
  for (const Case& c : cases) {
    // The virtual key is printed as a decimal number, so a failure for VK_HOME names 36.
    EXPECT_EQ(scan_code_of_virtual_key(c.virtual_key), c.scan) << "virtual key " << c.virtual_key;
  }
}

// Events count from 0 in buffer cells, column first; clicks count from 1 in the window, row first.
// Event {4, 102} in a window with top 100 and left 0 is row 102 - 100 + 1 = 3 and column 4 + 1 =
// 5.
TEST(WindowsMouse, PressesOfTheThreeButtonsAreClicksInWindowCells) {
  // A window of 25 x 80 whose top is row 100 of the buffer.
  const ConsoleWindow window{0, 100, 25, 80};
  struct Step {
    WindowsMouseEvent event;
    // Empty where the event must not count as a click: moves, releases, the wheel and presses
    // outside the window.
    std::optional<MouseClick> click;
  };
  // A second button pressed while the first is held is a click of its own, and so is a press
  // flagged DOUBLE_CLICK. The edges are checked from both sides: {79, 124} is the last cell, 25
  // and 80, while column 80 and row 99 lie just outside.
  const Step steps[] = {
      {{4, 102, FROM_LEFT_1ST_BUTTON_PRESSED, 0}, MouseClick{3, 5}},
      {{4, 102, FROM_LEFT_1ST_BUTTON_PRESSED, MOUSE_MOVED}, std::nullopt},  // drag
      {{4, 102, 0, 0}, std::nullopt},                                       // release
      {{9, 100, RIGHTMOST_BUTTON_PRESSED, 0}, MouseClick{1, 10}},
      {{9, 100, RIGHTMOST_BUTTON_PRESSED | FROM_LEFT_2ND_BUTTON_PRESSED, 0},
       MouseClick{1, 10}},  // the middle button too
      {{9, 100, 0, 0}, std::nullopt},
      {{79, 124, FROM_LEFT_1ST_BUTTON_PRESSED, DOUBLE_CLICK}, MouseClick{25, 80}},
      {{79, 124, 0, 0}, std::nullopt},
      {{5, 5, 0, MOUSE_MOVED}, std::nullopt},
      {{5, 105, 0x00780000, MOUSE_WHEELED}, std::nullopt},       // the wheel's turn, no button
      {{5, 99, FROM_LEFT_1ST_BUTTON_PRESSED, 0}, std::nullopt},  // above the window
      {{5, 99, 0, 0}, std::nullopt},
      {{80, 105, FROM_LEFT_1ST_BUTTON_PRESSED, 0}, std::nullopt},  // right of it
  };
  // One reader for the whole sequence, as button events make sense only in relation to those
  // before. Reordering the steps or dropping a release changes what the later ones test.
  WindowsMouseReader reader;
  int step = 0;
  for (const Step& s : steps) {
    EXPECT_EQ(reader.read(s.event, window), s.click) << "step " << step;
    ++step;
  }
}

TEST(WindowsConsoleRules, CursorHeightIsTheShareOfTheScanLines) {
  struct Case {
    int first;
    int last;
    int height;
  };
  // Lines outside 0 to 7 are moved to the nearest end before counting: -3 to 9 becomes 0 to 7, or
  // 100, and 9 to 9 becomes 7 to 7, or 12. A reversed range still needs a height above zero, as
  // the console accepts 1 to 100.
  const Case cases[] = {
      {0, 7, 100},
      {7, 7, 12},
      {6, 7, 25},
      {4, 7, 50},
      {0, 0, 12},
      {3, 4, 25},
      // Out of the cell's lines: taken to the cell, as the model takes them.
      {-3, 9, 100},
      {9, 9, 12},
      // The last line above the first: the console's smallest cursor.
      {7, 0, smallest_cursor_height},
      {5, 4, smallest_cursor_height},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cursor_height_percent(c.first, c.last), c.height) << c.first << "-" << c.last;
  }
}

// The PC attribute unchanged; the terminal's own colours are the console's
// attribute when it opened (here yellow on green).
TEST(WindowsConsoleRules, ColourAttributeIsThePcAttributeUnchanged) {
  // The low four bits are the foreground, 14, and the next four the background, 2. Being
  // different, they show up any mix-up of the halves.
  constexpr unsigned short own = 0x2E;
  // Foreground and background take the default separately: default on 1 keeps the 14 and gives
  // 0x1E, 1 on default keeps the 2 and gives 0x21.
  constexpr int by_default = color::terminal_default;
  struct Case {
    int foreground;
    int background;
    int style;
    unsigned short attribute;
  };
  // Colour numbers and console bits agree: 3 is green 2 plus blue 1. Reverse swaps the halves
  // after the defaults are filled in, so 0x2E becomes 0xE2; swapping two defaults first would
  // leave 0x2E. Underline adds its flag above the colour bits and leaves those alone.
  const Case cases[] = {
      {3, 4, 0, FOREGROUND_GREEN | FOREGROUND_BLUE | BACKGROUND_RED},  // cyan on red
      {3, 0, 0, FOREGROUND_GREEN | FOREGROUND_BLUE},                   // cyan on black
      {15, 1, 0, 0x1F},
      {7, 0, 0, 0x07},
      {0, 15, 0, 0xF0},
      {8, 8, 0, 0x88},
      {by_default, by_default, 0, own},
      {by_default, 1, 0, 0x1E},
      {1, by_default, 0, 0x21},
      {15, 1, text_style::reverse, 0xF1},
      {by_default, by_default, text_style::reverse, 0xE2},
      {15, 1, text_style::underline, 0x1F | COMMON_LVB_UNDERSCORE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_attribute(c.foreground, c.background, c.style, own), c.attribute)
        << c.foreground << " on " << c.background << ", style " << c.style;
  }
}

}  // namespace
}  // namespace fieldentry
