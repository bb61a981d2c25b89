// form_peer: the same first field built on the ncurses form library, only so
// that start-up time, idle cost and memory can be set beside examp's.
#include <curses.h>
#include <form.h>

int main() {
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  if (has_colors()) {
    start_color();
    init_pair(1, COLOR_CYAN, COLOR_RED);
  }
  // curses counts from 0: this is row 2, column 5 counted from 1, where examp
  // puts its first field.
  FIELD* fields[] = {new_field(1, 10, 1, 4, 0, 0), nullptr};
  set_field_fore(fields[0], COLOR_PAIR(1));
  set_field_back(fields[0], COLOR_PAIR(1));
  field_opts_off(fields[0], O_AUTOSKIP);
  FORM* form = new_form(fields);
  post_form(form);
  pos_form_cursor(form);
  refresh();

  for (int key = getch(); key != '\n' && key != '\r' && key != KEY_ENTER && key != ERR;
       key = getch()) {
    switch (key) {
      case KEY_LEFT:
        form_driver(form, REQ_LEFT_CHAR);
        break;
      case KEY_RIGHT:
        form_driver(form, REQ_RIGHT_CHAR);
        break;
      case KEY_BACKSPACE:
      case 127:
      case 8:
        form_driver(form, REQ_DEL_PREV);
        break;
      case KEY_DC:
        form_driver(form, REQ_DEL_CHAR);
        break;
      default:
        if (key >= 32 && key < 127) form_driver(form, key);
        break;
    }
  }

  unpost_form(form);
  free_form(form);
  free_field(fields[0]);
  endwin();
  return 0;
}
