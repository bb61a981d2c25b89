// UTF-8 text as a terminal shows it: characters as people see them
// (grapheme clusters: a letter with its combining marks, a flag, an emoji
// joined with ZWJ), and the cells each one takes. Segmentation and widths
// come from utf8proc, not from the C library's locale-dependent wcwidth.
//
// A cluster's width is the sum of its code points' widths: a wide (East
// Asian) character or an emoji takes two cells, a combining mark none. That
// is what terminals that place code points one by one draw (xterm, VTE,
// libvterm); terminals that shape ZWJ sequences as one glyph draw those in
// fewer cells.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fieldentry {

// Whether the terminal's text is UTF-8, from the environment as the C
// library reads it: the first of LC_ALL, LC_CTYPE and LANG that is set and
// not empty names the locale, and its codeset must be UTF-8 (or utf8). The
// program's own setlocale is neither needed nor called. On Windows always
// true: the Windows console's text is Unicode.
bool locale_is_utf8();
// The same decision for given values (null or empty: not set).
bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang);

bool is_valid_utf8(std::string_view text);

// The UTF-8 bytes of a code point; nothing for a surrogate or a value past
// U+10FFFF.
std::string encode_utf8(char32_t code_point);

// The byte length of the character that starts at `at` (at < text.size()):
// one grapheme cluster of valid UTF-8, or a single byte that is not valid
// UTF-8 there.
std::size_t grapheme_size(std::string_view text, std::size_t at = 0);

// Cells a character (one grapheme cluster) takes on a terminal: 1 or 2, or
// more for a few emoji sequences; 0 when it cannot be shown on its own: a
// control character, a byte that is not UTF-8, a code point that is not
// assigned, or a mark or format character with nothing before it.
int grapheme_width(std::string_view cluster);

// The character at `at` (at < text.size()) as a screen draws it: `size`
// bytes of the text, drawn as `shown` in `cells` cells. A character that
// cannot be shown is drawn as "?" in one cell.
struct ShownCharacter {
  std::size_t size;
  std::string_view shown;
  int cells;
};
ShownCharacter shown_character(std::string_view text, std::size_t at);

// Cells of a whole text, as ScreenModel writes it: a character that cannot
// be shown takes one cell (it is drawn as '?').
int text_width(std::string_view text);

// Whether every character of `text` can be shown (width 1 or more).
bool is_showable_text(std::string_view text);

// The text as one line that cannot drive a terminal, for messages that
// quote it: '?' for each C0 control, DEL, C1 control (a raw byte or U+0080
// to U+009F in UTF-8), line or paragraph separator (U+2028, U+2029) and
// each byte that is not part of valid UTF-8; valid UTF-8 otherwise as it is.
std::string shown_on_one_line(std::string_view text);

// A paste turned into text, step by step as its bytes arrive: line breaks
// (CR, LF, CR LF) and tabs become one space each; escape sequences (ESC [ ...
// and ESC O x, as a terminal sends for keys) and every other C0 control
// character and DEL are dropped. Other bytes pass unchanged: a reader of
// the text drops what it cannot show (see is_showable_text).
class PasteFilter {
 public:
  // Appends the text of `raw` to `out`.
  void feed(std::string_view raw, std::string& out);

 private:
  enum class State { text, after_cr, after_esc, in_csi, in_ss3 };
  State state_ = State::text;
};

// A whole paste through a PasteFilter.
std::string paste_as_text(std::string_view raw);

}  // namespace fieldentry
