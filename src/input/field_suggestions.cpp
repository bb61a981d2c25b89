#include "input/field_suggestions.h"

#include <fieldentry/text.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "input/field_setup.h"

namespace fieldentry {

FieldSuggestions::FieldSuggestions(const FieldHistory* history, Suggestions suggest,
                                   std::function<bool(const std::string&)> fits)
    : history_(history), suggest_(std::move(suggest)), fits_(std::move(fits)) {}

void FieldSuggestions::recall(KindHost& host, bool older) {
  if (!host.fits_screen()) return host.refuse();
  const std::string& text = host.line().text();
  std::optional<std::string> recalled =
      older ? recall_.older(*history_, text) : recall_.newer(*history_, text);
  if (!recalled) return host.refuse();
  // An answer this field cannot hold (too long, not showable here).
  if (!fits_(*recalled)) return host.refuse();
  host.replace_with(*recalled);
}

// The texts that start with the text and the field can hold: the history's,
// newest first, then the program's suggestions, each once; at most `most`
// of them, and with `longer`, only those longer than the text.
std::vector<std::string> FieldSuggestions::candidates(const KindHost& host, std::size_t most,
                                                      bool longer) const {
  const std::string& text = host.line().text();
  std::vector<std::string> found;
  std::unordered_set<std::string> seen;
  const auto take = [&](const std::string& candidate) {
    if (found.size() >= most || !candidate.starts_with(text)) return;
    if (longer && candidate.size() <= text.size()) return;
    if (!seen.insert(candidate).second) return;
    if (fits_(candidate)) found.push_back(candidate);
  };
  if (history_ && !text.empty()) {
    const std::vector<std::string>& answers = history_->answers();
    for (auto it = answers.rbegin(); it != answers.rend() && found.size() < most; ++it) take(*it);
  }
  if (suggest_ && found.size() < most) {
    for (const std::string& suggestion : suggest_(text)) take(suggestion);
  }
  return found;
}

// The longest start the candidates share, when it is longer than the
// text, whole characters only; empty otherwise.
std::string FieldSuggestions::completion(const KindHost& host) const {
  const std::vector<std::string> found = candidates(host);
  if (found.empty()) return {};
  std::size_t common = found.front().size();
  for (const std::string& candidate : found) {
    const auto differ = std::mismatch(found.front().begin(),
                                      found.front().begin() + static_cast<std::ptrdiff_t>(common),
                                      candidate.begin(), candidate.end());
    common = static_cast<std::size_t>(differ.first - found.front().begin());
  }
  const std::string& first = found.front();
  const bool utf8 = host.setup().console_utf8;
  std::size_t whole = 0;
  while (whole < first.size()) {
    const std::size_t size = utf8 ? std::max<std::size_t>(1, grapheme_size(first, whole)) : 1;
    if (whole + size > common) break;
    whole += size;
  }
  if (whole <= host.line().text().size()) return {};
  return first.substr(0, whole);
}

bool FieldSuggestions::take_suggestion(KindHost& host) {
  if (suggested_.empty() || host.cursor() != host.line().size()) return false;
  host.replace_with(std::string(suggested_));
  return true;
}

void FieldSuggestions::complete(KindHost& host) {
  if (const std::string common = completion(host); !common.empty()) {
    return host.replace_with(common);
  }
  const std::vector<std::string> found = candidates(host);
  const std::string& text = host.line().text();
  const bool others =
      std::any_of(found.begin(), found.end(), [&](const std::string& c) { return c != text; });
  if (!others || !host.fits_screen()) return host.refuse();
  open_list(host, found);
}

// The rest of the first candidate longer than the text, dimmed in the
// cells after it while the cursor is at its end, as much as fits; the
// cells it took before and no longer does are blanked.
void FieldSuggestions::show(KindHost& host, bool all) {
  if (all) tail_.forget();
  if (!host.fits_screen()) return;
  const GraphemeLine& line = host.line();
  std::string next;
  if (host.active() && host.cursor() == line.size() && line.size() > 0) {
    std::vector<std::string> first = candidates(host, 1, true);
    if (!first.empty()) next = std::move(first.front());
  }
  const int from = host.text_end();
  const int width = host.look().width;
  std::string rest;
  int cells = 0;
  if (!next.empty()) {
    const std::string_view tail = std::string_view(next).substr(line.text().size());
    const Fitting fit = fitting(tail, width - from, host.setup().console_utf8);
    cells = fit.cells;
    rest = tail.substr(0, fit.bytes);
  }
  suggested_ = std::move(next);
  tail_.show(host, rest, cells);
}

// The candidates on the rows below the field, in its width and colours,
// until the next key.
void FieldSuggestions::open_list(KindHost& host, const std::vector<std::string>& shown) {
  Console& console = host.console();
  const FieldSetup& setup = host.setup();
  const int below = console.rows() - setup.row;
  const int rows = std::min({static_cast<int>(shown.size()), choice_list_rows, below});
  if (rows <= 0) return host.refuse();
  const int first_row = setup.row + 1;
  const int width = host.look().width;
  list_.emplace(console, first_row, rows, setup.column, width);
  console.set_cursor_visible(false);
  console.set_colors(host.foreground(), host.background());
  for (int k = 0; k < rows; ++k) {
    console.move_cursor(first_row + k, setup.column);
    console.write_text(list_row(shown[static_cast<std::size_t>(k)], width, setup.console_utf8));
  }
  console.move_cursor(setup.row, host.cursor_column());
  console.set_cursor_visible(true);
}

void FieldSuggestions::close_list(KindHost& host) {
  const CoveredCells covered = std::move(*list_);
  list_.reset();
  covered.give_back(host.console(), host.foreground(), host.background());
  host.console().move_cursor(host.setup().row, host.cursor_column());
  host.console().set_cursor_visible(true);
}

}  // namespace fieldentry
