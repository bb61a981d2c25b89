// Draws the README's pictures: the real examp, or fieldentry-ask or
// fieldentry-form in a shell script, on a pseudo-terminal, read through
// libvterm and rendered cell by cell to SVG, on a dark terminal (xterm's
// own colours) or, with --light, on one with black text on white, as
// `xterm -fg black -bg white` has it.
//
//   readme_picture [--light] examp|ask|ask-history|form|kinds OUT.svg
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "e2e/examp_session.h"

namespace {

// xterm's default colours for the first 16 palette entries.
const char* const palette[16] = {"#000000", "#cd0000", "#00cd00", "#cdcd00", "#0000ee", "#cd00cd",
                                 "#00cdcd", "#e5e5e5", "#7f7f7f", "#ff0000", "#00ff00", "#ffff00",
                                 "#5c5cff", "#ff00ff", "#00ffff", "#ffffff"};
// The terminal's own foreground and background: what a program gets with
// SGR 39 and 49 and in cells it never wrote.
struct Defaults {
  const char* foreground;
  const char* background;
};
constexpr Defaults dark{"#e5e5e5", "#000000"};
constexpr Defaults light{"#000000", "#ffffff"};
Defaults defaults = dark;
constexpr int cell_width = 9;
constexpr int cell_height = 18;

std::string color_of(int index, const char* fallback) {
  return index >= 0 && index < 16 ? palette[index] : fallback;
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string render(const e2e::PtyTerminal& t) {
  std::ostringstream svg;
  const int width = t.cols() * cell_width;
  const int height = t.rows() * cell_height;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"15\">\n";
  const std::string default_foreground = defaults.foreground;
  const std::string default_background = defaults.background;
  svg << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"" << default_background
      << "\"/>\n";
  for (int row = 1; row <= t.rows(); ++row) {
    for (int column = 1; column <= t.cols(); ++column) {
      const e2e::Cell cell = t.cell(row, column);
      std::string fg = color_of(cell.fg, defaults.foreground);
      std::string bg = color_of(cell.bg, defaults.background);
      if (cell.reverse) std::swap(fg, bg);
      const int x = (column - 1) * cell_width;
      const int y = (row - 1) * cell_height;
      if (bg != default_background) {
        svg << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << cell_width << "\" height=\""
            << cell_height << "\" fill=\"" << bg << "\"/>\n";
      }
      if (cell.underline) {
        svg << "<rect x=\"" << x << "\" y=\"" << y + cell_height - 3 << "\" width=\"" << cell_width
            << "\" height=\"1\" fill=\"" << fg << "\"/>\n";
      }
      if (cell.text != " " && !cell.text.empty()) {
        svg << "<text x=\"" << x << "\" y=\"" << y + 14 << "\" fill=\"" << fg << "\">"
            << escaped(cell.text) << "</text>\n";
      }
    }
  }
  const e2e::Cursor cursor = t.cursor();
  if (cursor.visible) {
    const bool block = cursor.shape == e2e::block_cursor;
    const int x = (cursor.column - 1) * cell_width;
    const int y = (cursor.row - 1) * cell_height + (block ? 0 : cell_height - 3);
    svg << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << cell_width << "\" height=\""
        << (block ? cell_height : 3) << "\" fill=\"" << default_foreground
        << "\" fill-opacity=\"0.8\"/>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

// The first two fields done, the third being typed into.
bool draw_examp(const char* out) {
  e2e::ExampSession s(25, 80, "xterm-256color");
  if (!s.wait_for_field(1)) return false;
  s.terminal.send("Hello\r");
  if (!s.wait_for_field(2)) return false;
  s.terminal.send("31415\r");
  if (!s.wait_for_field(3)) return false;
  s.terminal.send("1234.5");
  if (!s.terminal.wait_for_text(10, 5, "1234.5") || !s.terminal.wait_idle()) return false;
  std::ofstream(out) << render(s.terminal);
  return true;
}

// A script that asks for a name, then for a PIN, which is being typed.
bool draw_ask(const char* out) {
  e2e::PtyTerminal t(7, 72);
  const std::string script =
      "printf '$ name=$(fieldentry-ask --label \"Name: \" --initial Jos\xC3\xA9)\\r\\n'; "
      "name=$(\"$ASK\" --label 'Name: ' --initial 'Jos\xC3\xA9'); "
      "printf '$ pin=$(fieldentry-ask --label \"PIN: \" --width 6 --mask \"*\")\\r\\n'; "
      "pin=$(\"$ASK\" --label 'PIN: ' --width 6 --mask '*'); sleep 30";
  t.start({"/bin/sh", "-c", script}, "xterm-256color",
          {"ASK=" ASK_PATH, "LANG=C.UTF-8", "LC_ALL="});
  if (!t.wait_for_cursor(2, 11)) return false;  // after the initial text
  t.send(
      " Garc\xC3\xAD"
      "a \xE4\xB8\xAD\xE6\x9D\x91\r");
  if (!t.wait_for_cursor(4, 6)) return false;
  t.send("471");
  if (!t.wait_for_text(4, 6, "***") || !t.wait_idle()) return false;
  std::ofstream(out) << render(t);
  return true;
}

// A prompt with a history: "Li" typed, the newest answer that starts with
// it suggested after the cursor.
bool draw_ask_history(const char* out) {
  e2e::PtyTerminal t(5, 72);
  const std::string script =
      "HIST=$(mktemp); printf 'Lisbon\\nParis\\nLima\\nLiverpool\\nMadrid\\n' >\"$HIST\"; "
      "printf '$ city=$(fieldentry-ask --label \"City: \" --history ~/.cities)\\r\\n'; "
      "city=$(\"$ASK\" --label 'City: ' --history \"$HIST\"); rm -f \"$HIST\"; sleep 30";
  t.start({"/bin/sh", "-c", script}, "xterm-256color",
          {"ASK=" ASK_PATH, "LANG=C.UTF-8", "LC_ALL="});
  if (!t.wait_for_cursor(2, 7)) return false;
  t.send("Li");
  if (!t.wait_for_text(2, 7, "Liverpool") || !t.wait_idle()) return false;
  std::ofstream(out) << render(t);
  return true;
}

// A script that asks for an order: the name and the quantity given, the
// price being typed.
bool draw_form(const char* out) {
  e2e::PtyTerminal t(8, 76);
  const std::string script =
      "printf '$ order=$(fieldentry-form --title \"New order\" --field Name:20 \\\\\\r\\n'; "
      "printf '>   --field Quantity:5:whole --field \"Unit price:8:2\") || exit\\r\\n'; "
      "order=$(\"$FORM\" --title 'New order' --field Name:20 --field Quantity:5:whole "
      "--field 'Unit price:8:2'); sleep 30";
  t.start({"/bin/sh", "-c", script}, "xterm-256color",
          {"FORM=" FORM_PATH, "LANG=C.UTF-8", "LC_ALL="});
  if (!t.wait_for_cursor(4, 12)) return false;
  t.send(
      "Jos\xC3\xA9 Garc\xC3\xAD"
      "a\t3\t");
  if (!t.wait_for_cursor(6, 12)) return false;
  t.send("12.5");
  if (!t.wait_for_text(6, 12, "12.5") || !t.wait_idle()) return false;
  std::ofstream(out) << render(t);
  return true;
}

// A sample-intake form with kinds of field: the code on a picture, the
// date filled (each moved on by itself), the kind's list open.
bool draw_kinds(const char* out) {
  e2e::PtyTerminal t(14, 80);
  const std::string script =
      "printf '$ fieldentry-form --title \"Sample intake\" \\\\\\r\\n'; "
      "printf '>   --field Code:7 --picture \"!!-9999\" --autoskip \\\\\\r\\n'; "
      "printf '>   --field \"Taken on:10:date\" --autoskip \\\\\\r\\n'; "
      "printf '>   --field Kind:8:choice --choices blood,urine,tissue \\\\\\r\\n'; "
      "printf '>   --field \"Volume (ml):5:1\" --range 0.5..50 --field \"Taken by:16\" "
      "--required\\r\\n'; "
      "\"$FORM\" --title 'Sample intake' --field Code:7 --picture '!!-9999' --autoskip "
      "--field 'Taken on:10:date' --autoskip --field Kind:8:choice --choices blood,urine,tissue "
      "--field 'Volume (ml):5:1' --range 0.5..50 --field 'Taken by:16' --required; sleep 30";
  t.start({"/bin/sh", "-c", script}, "xterm-256color",
          {"FORM=" FORM_PATH, "LANG=C.UTF-8", "LC_ALL="});
  if (!t.wait_for_cursor(7, 13)) return false;
  t.send(
      "ab1234"
      "20261224");
  if (!t.wait_for_cursor(9, 13)) return false;
  t.send(e2e::xterm::f(4) + e2e::xterm::down(true));
  if (!t.wait_for_text(12, 13, "tissue") || !t.wait_idle()) return false;
  std::ofstream(out) << render(t);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--light") {
    defaults = light;
    --argc;
    ++argv;
  }
  const std::string which = argc == 3 ? argv[1] : "";
  bool (*const draw)(const char*) = which == "examp"         ? draw_examp
                                    : which == "ask"         ? draw_ask
                                    : which == "ask-history" ? draw_ask_history
                                    : which == "form"        ? draw_form
                                    : which == "kinds"       ? draw_kinds
                                                             : nullptr;
  if (draw == nullptr) {
    std::fprintf(stderr,
                 "usage: readme_picture [--light] examp|ask|ask-history|form|kinds OUT.svg\n");
    return 2;
  }
  return draw(argv[2]) ? 0 : 1;
}
