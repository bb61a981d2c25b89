// wide_field: one field as wide as most of the screen, for pty_bench. The
// field, 60 cells from row 2, column 11, white on blue, starts with the text
// given as the argument; text in other colours stands on both sides of it on
// its row. Enter or Esc ends it.
#include <fieldentry/field_input.h>
#include <fieldentry/terminal_console.h>

#include <cstdio>
#include <exception>
#include <string>

namespace {

constexpr int field_row = 2;
constexpr int field_column = 11;
constexpr int field_width = 60;

}  // namespace

int main(int argc, char** argv) {
  using namespace fieldentry;
  std::string error;
  auto terminal = open_terminal(field_row, field_column + field_width + 2, error);
  if (!terminal) {
    std::fprintf(stderr, "wide_field: %s\n", error.c_str());
    return 1;
  }
  try {
    terminal->set_colors(color::light_gray, color::black);
    terminal->clear_screen();
    terminal->move_cursor(field_row, 1);
    terminal->write_text("Comment:");
    terminal->set_colors(color::yellow, color::black);
    terminal->move_cursor(field_row, field_column + field_width + 1);
    terminal->write_text("<");
    terminal->set_colors(color::white, color::blue);
    field_input(*terminal, {.row = field_row,
                            .column = field_column,
                            .width = field_width,
                            .text = argc > 1 ? argv[1] : ""});
  } catch (const std::exception& e) {
    terminal.reset();
    std::fprintf(stderr, "wide_field: %s\n", e.what());
    return 1;
  }
  return 0;
}
