#include "terminal/unix/terminfo.h"

#include <term.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

// term.h defines the capability names as macros; keep them out of our names.
#undef columns
#undef lines
#undef bell
#undef clear_screen
#undef clr_eos
#undef clr_eol
#undef clr_bol
#undef cursor_address
#undef column_address
#undef cursor_left
#undef cursor_right
#undef parm_left_cursor
#undef parm_right_cursor
#undef carriage_return
#undef cursor_invisible
#undef cursor_normal
#undef set_a_foreground
#undef set_a_background
#undef set_foreground
#undef set_background
#undef exit_attribute_mode
#undef enter_reverse_mode
#undef enter_standout_mode
#undef enter_bold_mode
#undef enter_underline_mode
#undef orig_pair
#undef flash_screen
#undef keypad_xmit
#undef keypad_local
#undef back_color_erase
#undef move_standout_mode
#undef max_colors
#undef scroll_forward

namespace fieldentry {
namespace {

std::string string_capability(const char* name) {
  const char* value = tigetstr(name);
  // terminfo answers (char*)-1 for a name that is not a string capability.
  if (value == nullptr ||
      value == reinterpret_cast<const char*>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    return {};
  }
  return strip_padding(value);
}

bool flag_capability(const char* name) { return tigetflag(name) > 0; }

// setupterm replaces the current entry without freeing it.
bool set_up(const char* term, int fd, int& status) {
  TERMINAL* previous = cur_term;
  const bool found = setupterm(term, fd, &status) == 0;
  if (previous != nullptr && previous != cur_term) del_curterm(previous);
  return found;
}

}  // namespace

namespace terminfo {

bool setup(int fd, int& status) { return set_up(nullptr, fd, status); }

bool setup_named(const char* term) {
  int status = 0;
  return set_up(term, -1, status);
}

int number(const char* name) { return tigetnum(name); }

std::string string(const char* name) { return string_capability(name); }

std::string expand(const std::string& capability, int p1, int p2) {
  if (capability.empty()) return {};
  const char* expanded = tiparm(capability.c_str(), p1, p2);
  return expanded == nullptr ? std::string() : std::string(expanded);
}

}  // namespace terminfo

std::string strip_padding(std::string_view capability) {
  std::string stripped;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
      const std::size_t close = capability.find('>', i);
      if (close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    stripped += capability[i];
  }
  return stripped;
}

TerminalCapabilities load_capabilities(std::string_view term) {
  TerminalCapabilities caps;
  caps.cursor_address = string_capability("cup");
  caps.column_address = string_capability("hpa");
  caps.cursor_left = string_capability("cub1");
  caps.cursor_right = string_capability("cuf1");
  caps.parm_left = string_capability("cub");
  caps.parm_right = string_capability("cuf");
  caps.carriage_return = string_capability("cr");
  caps.cursor_invisible = string_capability("civis");
  caps.cursor_normal = string_capability("cnorm");
  CursorStyles styles = cursor_styles_for(term, string_capability("Ss"), string_capability("Se"));
  caps.set_cursor_style = std::move(styles.set);
  caps.reset_cursor_style = std::move(styles.reset);
  caps.set_a_foreground = string_capability("setaf");
  caps.set_a_background = string_capability("setab");
  caps.set_foreground = string_capability("setf");
  caps.set_background = string_capability("setb");
  caps.exit_attributes = string_capability("sgr0");
  caps.reverse = string_capability("rev");
  caps.standout = string_capability("smso");
  caps.bold = string_capability("bold");
  caps.enter_underline = string_capability("smul");
  caps.original_pair = string_capability("op");
  caps.clear_screen = string_capability("clear");
  caps.clear_to_end = string_capability("ed");
  caps.clear_to_line_end = string_capability("el");
  caps.clear_to_line_start = string_capability("el1");
  caps.bell = string_capability("bel");
  caps.flash = string_capability("flash");
  caps.keypad_on = string_capability("smkx");
  caps.keypad_off = string_capability("rmkx");
  caps.insert_char = string_capability("ich1");
  caps.parm_insert_char = string_capability("ich");
  caps.delete_char = string_capability("dch1");
  caps.parm_delete_char = string_capability("dch");
  caps.scroll_forward = string_capability("ind");
  caps.colors = std::max(0, tigetnum("colors"));
  caps.back_color_erase = flag_capability("bce");
  caps.move_in_standout = flag_capability("msgr");
  caps.linux_cursor_shape =
      caps.set_cursor_style.empty() && caps.cursor_normal.find("\x1b[?0c") != std::string::npos;
  caps.clipboard = !string_capability("Ms").empty() || known_to_take_osc52(term);
  caps.resize_moves = resize_moves_for(term);
  return caps;
}

// Alt with a letter as ESC before it (the meta key sending ESC), in either
// case: the PC's Alt codes do not tell Shift.
void add_alt_letters(KeyTable& table) {
  static constexpr std::pair<char, int> letters[] = {
      {'b', scan::alt_b}, {'d', scan::alt_d}, {'f', scan::alt_f}, {'w', scan::alt_w}};
  for (const auto& [letter, code] : letters) {
    table.push_back({std::string{'\x1b', letter}, extended(code)});
    table.push_back({std::string{'\x1b', static_cast<char>(letter - 'a' + 'A')}, extended(code)});
  }
}

KeyTable common_key_sequences() {
  const KeyPress up = extended(scan::up);
  const KeyPress down = extended(scan::down);
  const KeyPress right = extended(scan::right);
  const KeyPress left = extended(scan::left);
  const KeyPress home = extended(scan::home);
  const KeyPress end = extended(scan::end);
  KeyTable table{
      {"\x1b[A", up},
      {"\x1b[B", down},
      {"\x1b[C", right},
      {"\x1b[D", left},
      {"\x1bOA", up},
      {"\x1bOB", down},
      {"\x1bOC", right},
      {"\x1bOD", left},
      {"\x1b[H", home},
      {"\x1b[F", end},
      {"\x1bOH", home},
      {"\x1bOF", end},
      {"\x1b[1~", home},
      {"\x1b[7~", home},
      {"\x1b[4~", end},
      {"\x1b[8~", end},
      {"\x1b[2~", extended(scan::insert)},
      {"\x1b[3~", extended(scan::del)},
      {"\x1b[5~", extended(scan::page_up)},
      {"\x1b[6~", extended(scan::page_down)},
      {"\x1bOP", extended(scan::f1)},
      {"\x1bOQ", extended(scan::f2)},
      {"\x1bOR", extended(scan::f3)},
      {"\x1bOS", extended(scan::f4)},
      {"\x1b[11~", extended(scan::f1)},
      {"\x1b[12~", extended(scan::f2)},
      {"\x1b[13~", extended(scan::f3)},
      {"\x1b[14~", extended(scan::f4)},
      {"\x1b[15~", extended(scan::f5)},
      {"\x1b[17~", extended(scan::f6)},
      {"\x1b[18~", extended(scan::f7)},
      {"\x1b[19~", extended(scan::f8)},
      {"\x1b[20~", extended(scan::f9)},
      {"\x1b[21~", extended(scan::f10)},
      {"\x1b[[A", extended(scan::f1)},
      {"\x1b[[B", extended(scan::f2)},
      {"\x1b[[C", extended(scan::f3)},
      {"\x1b[[D", extended(scan::f4)},
      {"\x1b[[E", extended(scan::f5)},
      {"\x1bOM", ordinary(key::enter)},
      // Shift-Tab (back tab): ECMA-48's CBT, which xterm and its followers send.
      {"\x1b[Z", extended(scan::shift_tab)},
      // Ctrl+Left and Ctrl+Right: xterm and the terminals that copy it,
      // rxvt, older xterm modes and Terminal.app.
      {"\x1b[1;5D", extended(scan::ctrl_left)},
      {"\x1b[1;5C", extended(scan::ctrl_right)},
      {"\x1bOd", extended(scan::ctrl_left)},
      {"\x1bOc", extended(scan::ctrl_right)},
      {"\x1b[5D", extended(scan::ctrl_left)},
      {"\x1b[5C", extended(scan::ctrl_right)},
      {"\x1bO5D", extended(scan::ctrl_left)},
      {"\x1bO5C", extended(scan::ctrl_right)},
      // Alt+Down: xterm and its followers, and Alt as an ESC before the key
      // (rxvt, and any terminal with the meta key sending ESC).
      {"\x1b[1;3B", extended(scan::alt_down)},
      {"\x1b\x1b[B", extended(scan::alt_down)},
      {"\x1b\x1bOB", extended(scan::alt_down)},
      // Shift with the moving keys: xterm and its followers (Shift is
      // modifier 2, Ctrl-Shift 6), then rxvt's own.
      {"\x1b[1;2D", extended(scan::shift_left)},
      {"\x1b[1;2C", extended(scan::shift_right)},
      {"\x1b[1;2H", extended(scan::shift_home)},
      {"\x1b[1;2F", extended(scan::shift_end)},
      {"\x1b[1;6D", extended(scan::shift_ctrl_left)},
      {"\x1b[1;6C", extended(scan::shift_ctrl_right)},
      {"\x1b[d", extended(scan::shift_left)},
      {"\x1b[c", extended(scan::shift_right)},
      {"\x1b[7$", extended(scan::shift_home)},
      {"\x1b[8$", extended(scan::shift_end)},
      // F1, F2 and F4 as kitty sends them with the keyboard protocol on
      // (F3's CSI R would be a cursor report).
      {"\x1b[P", extended(scan::f1)},
      {"\x1b[Q", extended(scan::f2)},
      {"\x1b[S", extended(scan::f4)},
  };
  add_alt_letters(table);
  return table;
}

KeyTable terminal_key_table() {
  struct Named {
    const char* capability;
    KeyPress key;
  };
  static constexpr Named keys[] = {
      {"kf1", extended(scan::f1)},
      {"kf2", extended(scan::f2)},
      {"kf3", extended(scan::f3)},
      {"kf4", extended(scan::f4)},
      {"kf5", extended(scan::f5)},
      {"kf6", extended(scan::f6)},
      {"kf7", extended(scan::f7)},
      {"kf8", extended(scan::f8)},
      {"kf9", extended(scan::f9)},
      {"kf10", extended(scan::f10)},
      {"khome", extended(scan::home)},
      {"kend", extended(scan::end)},
      {"kcuu1", extended(scan::up)},
      {"kcud1", extended(scan::down)},
      {"kcub1", extended(scan::left)},
      {"kcuf1", extended(scan::right)},
      {"kpp", extended(scan::page_up)},
      {"knp", extended(scan::page_down)},
      {"kich1", extended(scan::insert)},
      {"kdch1", extended(scan::del)},
      {"kent", ordinary(key::enter)},
      {"kLFT5", extended(scan::ctrl_left)},
      {"kRIT5", extended(scan::ctrl_right)},
      {"kcbt", extended(scan::shift_tab)},
      {"kDN3", extended(scan::alt_down)},
      {"kLFT", extended(scan::shift_left)},
      {"kRIT", extended(scan::shift_right)},
      {"kHOM", extended(scan::shift_home)},
      {"kEND", extended(scan::shift_end)},
      {"kLFT6", extended(scan::shift_ctrl_left)},
      {"kRIT6", extended(scan::shift_ctrl_right)},
  };
  KeyTable table;
  for (const Named& named : keys) {
    std::string bytes = string_capability(named.capability);
    // Single bytes (Backspace as ^H, say) are the decoder's own business.
    if (bytes.size() < 2) continue;
    table.push_back({std::move(bytes), named.key});
  }
  for (KeySequence& common : common_key_sequences()) table.push_back(std::move(common));
  return table;
}

namespace {

constexpr std::string_view xterm_paste_on = "\x1b[?2004h";
constexpr std::string_view xterm_paste_off = "\x1b[?2004l";
constexpr std::string_view xterm_paste_start = "\x1b[200~";
constexpr std::string_view xterm_paste_end = "\x1b[201~";
constexpr std::string_view standard_cursor_query = "\x1b[6n";
constexpr std::string_view standard_cursor_report = "\x1b[%i%d;%dR";

constexpr std::string_view xterm_clicks_on = "\x1b[?1006;1000h";
constexpr std::string_view xterm_clicks_off = "\x1b[?1006;1000l";

// Terminal types whose terminals follow xterm in what their entries may not
// say (bracketed paste, SGR mouse reports), by the start of their names.
// GNU screen is not among them: it mangles paste markers and knows no SGR
// reports.
bool known_to_follow_xterm(std::string_view term) {
  static constexpr std::array<std::string_view, 13> families = {
      "xterm", "vte",  "gnome",     "konsole", "rxvt-unicode", "putty", "tmux",
      "kitty", "foot", "alacritty", "mintty",  "wezterm",      "st-"};
  return std::any_of(families.begin(), families.end(),
                     [&](std::string_view family) { return term.starts_with(family); }) ||
         term == "st";
}

// DECSCUSR: ESC [ n SP q sets the cursor's shape (2 a steady block, 4 a
// steady underline); 0 means the terminal's default, which some terminals
// take from the user's settings and others fix as a blinking block.
constexpr std::string_view decscusr = "\x1b[%p1%d q";
constexpr std::string_view configured_shape = "\x1b[0 q";
constexpr std::string_view steady_block = "\x1b[2 q";

// The terminals known to take DECSCUSR, by the start of their names (the
// first that matches counts), and what gives the user their shape back
// where terminfo's Se is not known to.
struct ShapeFamily {
  std::string_view name;
  bool exact;  // the whole name, not its start
  // ESC [ 0 SP q brings back the shape the user configured.
  bool zero_is_configured;
  // Without that, and without Se: the terminal's own default shape.
  std::string_view own_default;
};
constexpr std::array<ShapeFamily, 17> shape_families = {{
    {"xterm-kitty", false, true, {}},
    // xterm takes 0 for a blinking block whatever its resources say; its
    // Se is its own steady block. VTE, Konsole and Windows Terminal go by
    // its name too, and get the same.
    {"xterm", false, false, steady_block},
    {"kitty", false, true, {}},
    {"alacritty", false, true, {}},
    {"foot", false, true, {}},
    {"wezterm", false, true, {}},
    {"vte", false, true, {}},
    {"gnome", false, true, {}},
    {"konsole", false, true, {}},
    {"ms-terminal", false, true, {}},
    // tmux passes the shape on, and takes 0 for the outer terminal's own;
    // tmux goes by screen's names too.
    {"tmux", false, true, {}},
    {"screen", false, true, {}},
    // rxvt-unicode (9.21 and later) and mlterm take 0 for a blinking block.
    {"rxvt-unicode", false, false, steady_block},
    {"mlterm", false, false, steady_block},
    // st draws 0 as a block; its Se is the steady block it starts with.
    {"st", true, false, steady_block},
    {"st-", false, false, steady_block},
    {"contour", false, true, {}},
}};

const ShapeFamily* shape_family_of(std::string_view term) {
  for (const ShapeFamily& family : shape_families) {
    if (family.exact ? term == family.name : term.starts_with(family.name)) return &family;
  }
  return nullptr;
}

// One piece of a cursor report's format.
struct ReportToken {
  enum Kind { literal, number } kind;
  char byte;
};

struct ReportFormat {
  std::vector<ReportToken> tokens;
  bool one_based = false;  // %i: the numbers count from 1
};

std::optional<ReportFormat> parse_report_format(std::string_view format) {
  ReportFormat parsed;
  int numbers = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      parsed.tokens.push_back({ReportToken::literal, format[i]});
      continue;
    }
    if (++i == format.size()) return std::nullopt;
    if (format[i] == '%') {
      parsed.tokens.push_back({ReportToken::literal, '%'});
    } else if (format[i] == 'i') {
      parsed.one_based = true;
    } else if (format[i] == 'd') {
      parsed.tokens.push_back({ReportToken::number, 0});
      ++numbers;
    } else {
      return std::nullopt;
    }
  }
  if (numbers != 2 || parsed.tokens.empty() || parsed.tokens.front().kind != ReportToken::literal) {
    return std::nullopt;
  }
  return parsed;
}

// The report at the start of `bytes`, if one is there whole.
std::optional<CursorReport> report_at(const ReportFormat& format, std::string_view bytes) {
  constexpr int largest = 100000;
  int values[2] = {0, 0};
  int value_count = 0;
  std::size_t i = 0;
  for (const ReportToken& token : format.tokens) {
    if (token.kind == ReportToken::literal) {
      if (i == bytes.size() || bytes[i] != token.byte) return std::nullopt;
      ++i;
      continue;
    }
    const std::size_t digits_from = i;
    int value = 0;
    while (i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i])) != 0) {
      value = std::min(largest, value * 10 + (bytes[i] - '0'));
      ++i;
    }
    if (i == digits_from) return std::nullopt;
    values[value_count++] = value;
  }
  const int offset = format.one_based ? 0 : 1;
  return CursorReport{0, i, values[0] + offset, values[1] + offset};
}

}  // namespace

BracketedPaste bracketed_paste_for(std::string_view term, std::string on, std::string off,
                                   std::string start, std::string end) {
  BracketedPaste paste;
  if (!on.empty() && !off.empty()) {
    paste = {std::move(on), std::move(off), std::move(start), std::move(end)};
  } else if (known_to_follow_xterm(term)) {
    paste = {std::string(xterm_paste_on), std::string(xterm_paste_off), {}, {}};
  } else {
    return {};
  }
  if (paste.start.empty()) paste.start = xterm_paste_start;
  if (paste.end.empty()) paste.end = xterm_paste_end;
  return paste;
}

// The terminals whose entries may lack Ms that take OSC 52 (tmux with
// set-clipboard on, its default, passes it on), by the start of their names.
// GNU screen is not among them: it drops it.
bool known_to_take_osc52(std::string_view term) {
  static constexpr std::array<std::string_view, 8> families = {
      "xterm", "kitty", "foot", "wezterm", "tmux", "alacritty", "contour", "ghostty"};
  return std::any_of(families.begin(), families.end(),
                     [&](std::string_view family) { return term.starts_with(family); });
}

ResizeMoves resize_moves_for(std::string_view term) {
  if (term.starts_with("xterm-kitty") || term.starts_with("kitty")) {
    return ResizeMoves::keeping_lowest_text;
  }
  if (term.starts_with("rxvt-unicode") || term.starts_with("mlterm")) return ResizeMoves::nothing;
  return ResizeMoves::with_cursor;
}

CursorStyles cursor_styles_for(std::string_view term, std::string ss, std::string se) {
  const ShapeFamily* family = shape_family_of(term);
  if (family == nullptr) return {std::move(ss), std::move(se)};
  CursorStyles styles{ss.empty() ? std::string(decscusr) : std::move(ss), {}};
  if (family->zero_is_configured) {
    styles.reset = configured_shape;
  } else if (!se.empty()) {
    styles.reset = std::move(se);
  } else {
    styles.reset = family->own_default;
  }
  return styles;
}

namespace {

// Whether `set` is one DEC private mode set (ESC [ ? n ; ... h) naming `mode`.
bool sets_private_mode(std::string_view set, std::string_view mode) {
  if (!set.starts_with("\x1b[?") || !set.ends_with('h')) return false;
  std::string_view modes = set.substr(3, set.size() - 4);
  while (!modes.empty()) {
    const std::size_t end = std::min(modes.find(';'), modes.size());
    if (modes.substr(0, end) == mode) return true;
    modes.remove_prefix(std::min(end + 1, modes.size()));
  }
  return false;
}

}  // namespace

MouseClicks mouse_clicks_for(std::string_view term, std::string xm_on, std::string xm_off) {
  // XM may ask for another encoding (X10's, UTF-8's) or for highlight
  // tracking, which expects answers: only SGR reports are read.
  if (sets_private_mode(xm_on, "1006") && !xm_off.empty()) {
    return {std::move(xm_on), std::move(xm_off)};
  }
  if (known_to_follow_xterm(term))
    return {std::string(xterm_clicks_on), std::string(xterm_clicks_off)};
  return {};
}

InputCapabilities load_input_capabilities(std::string_view term) {
  InputCapabilities caps;
  caps.paste = bracketed_paste_for(term, string_capability("BE"), string_capability("BD"),
                                   string_capability("PS"), string_capability("PE"));
  // XM takes one parameter: 1 switches the mouse on, 0 off.
  const std::string xm = string_capability("XM");
  caps.clicks = mouse_clicks_for(term, terminfo::expand(xm, 1), terminfo::expand(xm, 0));
  caps.cursor_query = string_capability("u7");
  if (caps.cursor_query.empty()) caps.cursor_query = standard_cursor_query;
  caps.cursor_report = string_capability("u6");
  if (caps.cursor_report.empty()) caps.cursor_report = standard_cursor_report;
  return caps;
}

std::optional<CursorReport> find_cursor_report(std::string_view format, std::string_view bytes) {
  std::optional<ReportFormat> parsed = parse_report_format(format);
  if (!parsed) parsed = parse_report_format(standard_cursor_report);
  const char first = parsed->tokens.front().byte;
  for (std::size_t at = bytes.find(first); at != std::string_view::npos;
       at = bytes.find(first, at + 1)) {
    if (std::optional<CursorReport> report = report_at(*parsed, bytes.substr(at))) {
      report->at = at;
      return report;
    }
  }
  return std::nullopt;
}

}  // namespace fieldentry
