// The keys of a selection. Shift with a moving key moves the cursor and
// leaves an anchor behind; the characters between them are the selection.
// Typing, a paste, Backspace and Delete replace or remove it, a moving key
// without Shift lets it go (Left and Right to its ends), Alt-W copies it to
// the clipboard. A kind may take none of this (KindEditing::selects).
#pragma once

#include <fieldentry/console.h>

namespace fieldentry {

// Shift with Left, Right, Home, End, Ctrl-Left or Ctrl-Right.
inline bool is_selecting_move(int scan_code) {
  return scan_code >= scan::shift_left && scan_code <= scan::shift_ctrl_right;
}

// The key a selecting move moves as.
inline int move_of_selecting(int scan_code) {
  switch (scan_code) {
    case scan::shift_left:
      return scan::left;
    case scan::shift_right:
      return scan::right;
    case scan::shift_home:
      return scan::home;
    case scan::shift_end:
      return scan::end;
    case scan::shift_ctrl_left:
      return scan::ctrl_left;
    default:
      return scan::ctrl_right;
  }
}

}  // namespace fieldentry
