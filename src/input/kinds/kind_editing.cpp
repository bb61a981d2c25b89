#include "input/kinds/kind_editing.h"

#include "input/field_setup.h"

namespace fieldentry {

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
  if (look.scrolls) return at_limit;
  return look.shown_cells(line.size(), line.total_cells()) >= look.width || at_limit;
}

void KindEditing::assign(std::string_view text) { host().line().assign(text); }

int KindEditing::end_cursor() const { return host().line().size(); }

}  // namespace fieldentry
