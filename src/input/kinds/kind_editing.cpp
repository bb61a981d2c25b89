/*
 * Gives the plain text's answers a kind starts from, read straight from the host's line, and draws
 * the dimmed tail after a field's text. attach() must come before the rest, since they all reach
 * the line through the host it stores.
 */
#include "input/kinds/kind_editing.h"

#include <algorithm>
#include <string>

#include "input/field_setup.h"

namespace fieldentry {

void DimmedTail::show(KindHost& host, std::string_view rest, int cells) {
  const int from = host.text_end();
  // Only what the old tail covered beyond the new one is blanked: with the old end at 12, the text
  // ending at 5 and 4 new cells, that is 3 blanks.
  const int blanks = std::max(0, end_ - (from + cells));
  end_ = cells > 0 ? from + cells : 0;
  if (cells == 0 && blanks == 0) return;
  Console& console = host.console();
  console.set_cursor_visible(false);
  console.move_to_column(host.setup().column + from);
  if (cells > 0) {
    write_dimmed(console, rest, host.look().dim_foreground, host.foreground(), host.background());
  }
  if (blanks > 0) console.write_text(std::string(static_cast<std::size_t>(blanks), ' '));
  console.move_to_column(host.cursor_column());
  if (host.active()) console.set_cursor_visible(true);
}

void KindEditing::attach(KindHost& host, std::string_view text) {
  host_ = &host;
  assign(text);
}

const std::string& KindEditing::value() const { return host().line().text(); }

bool KindEditing::empty() const { return host().line().size() == 0; }

// The text takes every cell, or as many characters as it may hold.
bool KindEditing::full() const {
  const GraphemeLine& line = host().line();
  const ViewLook& look = host().look();
  const int limit = host().setup().max_length;
  const bool at_limit = limit != unlimited_length && line.size() >= limit;
  // A scrolling field is never full by its width, only by its character limit.
  if (look.scrolls) return at_limit;
  return look.shown_cells(line.size(), line.total_cells()) >= look.width || at_limit;
}

void KindEditing::assign(std::string_view text) { host().line().assign(text); }

int KindEditing::end_cursor() const { return host().line().size(); }

}  // namespace fieldentry
