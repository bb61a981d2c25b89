// A field's history and suggestions: Up and Down through earlier answers,
// the suggestion dimmed after the text, Tab's completion and the list of
// the candidates below the field.
#include <fieldentry/field_history.h>
#include <fieldentry/text.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <unordered_set>

#include "input/field_editor.h"

namespace fieldentry {
namespace {

// The bytes of `text` from its start that fit in `cells`, and their cells.
struct Fitting {
  std::size_t bytes = 0;
  int cells = 0;
};
Fitting fitting(std::string_view text, int cells, bool utf8) {
  Fitting fit;
  while (fit.bytes < text.size()) {
    const int next = utf8 ? shown_character(text, fit.bytes).cells : 1;
    const std::size_t size = utf8 ? shown_character(text, fit.bytes).size : 1;
    if (fit.cells + next > cells) break;
    fit.cells += next;
    fit.bytes += size;
  }
  return fit;
}

}  // namespace

bool FieldEditor::Field::keeps_key(KeyPress key) const {
  if (!key.extended && key.code == key::tab && suggests()) {
    // Where Tab could end the field or move from it, it is the field's
    // only while there is something to complete.
    return !completion().empty();
  }
  return setup_.history && key.extended && (key.code == scan::up || key.code == scan::down);
}

void FieldEditor::Field::recall(bool older) {
  if (!fits_screen_) return refuse();
  const std::string& text = line_.text();
  const std::optional<std::string> recalled =
      older ? recall_.older(*setup_.history, text) : recall_.newer(*setup_.history, text);
  if (!recalled) return refuse();
  try {
    check_replacement_text(setup_, *recalled);
  } catch (const FieldTextInvalid&) {
    // An answer this field cannot hold (too long, not showable here).
    return refuse();
  }
  replace_with(*recalled);
}

// The texts that start with the text and the field can hold: the history's,
// newest first, then the program's suggestions, each once; at most `most`
// of them, and with `longer`, only those longer than the text.
std::vector<std::string> FieldEditor::Field::candidates(std::size_t most, bool longer) const {
  const std::string& text = line_.text();
  std::vector<std::string> found;
  std::unordered_set<std::string> seen;
  const auto take = [&](const std::string& candidate) {
    if (found.size() >= most || !candidate.starts_with(text)) return;
    if (longer && candidate.size() <= text.size()) return;
    if (!seen.insert(candidate).second) return;
    try {
      check_replacement_text(setup_, candidate);
    } catch (const FieldTextInvalid&) {
      return;  // one this field could not hold
    }
    found.push_back(candidate);
  };
  if (setup_.history && !text.empty()) {
    const std::vector<std::string>& answers = setup_.history->answers();
    for (auto it = answers.rbegin(); it != answers.rend() && found.size() < most; ++it) take(*it);
  }
  if (setup_.suggest && found.size() < most) {
    for (const std::string& suggestion : setup_.suggest(text)) take(suggestion);
  }
  return found;
}

// The longest start the candidates share, when it is longer than the
// text, whole characters only; empty otherwise.
std::string FieldEditor::Field::completion() const {
  const std::vector<std::string> found = candidates();
  if (found.empty()) return {};
  std::size_t common = found.front().size();
  for (const std::string& candidate : found) {
    const auto differ = std::mismatch(found.front().begin(),
                                      found.front().begin() + static_cast<std::ptrdiff_t>(common),
                                      candidate.begin(), candidate.end());
    common = static_cast<std::size_t>(differ.first - found.front().begin());
  }
  const std::string& first = found.front();
  std::size_t whole = 0;
  while (whole < first.size()) {
    const std::size_t size =
        setup_.console_utf8 ? std::max<std::size_t>(1, grapheme_size(first, whole)) : 1;
    if (whole + size > common) break;
    whole += size;
  }
  if (whole <= line_.text().size()) return {};
  return first.substr(0, whole);
}

bool FieldEditor::Field::take_suggestion() {
  if (suggested_.empty() || cursor_ != line_.size()) return false;
  replace_with(std::string(suggested_));
  return true;
}

void FieldEditor::Field::complete() {
  if (const std::string common = completion(); !common.empty()) return replace_with(common);
  const std::vector<std::string> found = candidates();
  const bool others = std::any_of(found.begin(), found.end(),
                                  [&](const std::string& c) { return c != line_.text(); });
  if (!others || !fits_screen_) return refuse();
  open_suggestion_list(found);
}

// The rest of the first candidate longer than the text, dimmed in the
// cells after it while the cursor is at its end, as much as fits; the
// cells it took before and no longer does are blanked.
void FieldEditor::Field::show_suggestion() {
  if (!suggests() || !fits_screen_) return;
  std::string next;
  if (!done_ && !away_ && cursor_ == line_.size() && line_.size() > 0) {
    std::vector<std::string> first = candidates(1, true);
    if (!first.empty()) next = std::move(first.front());
  }
  const int from = view_.text_end();
  const int width = look().width;
  std::string rest;
  int cells = 0;
  if (!next.empty()) {
    const std::string_view tail = std::string_view(next).substr(line_.text().size());
    const Fitting fit = fitting(tail, width - from, setup_.console_utf8);
    cells = fit.cells;
    rest = tail.substr(0, fit.bytes);
  }
  const int blanks = std::max(0, suggestion_end_ - (from + cells));
  suggested_ = std::move(next);
  const int was_end = suggestion_end_;
  suggestion_end_ = cells > 0 ? from + cells : 0;
  if (cells == 0 && (was_end == 0 || blanks == 0)) return;
  console_.set_cursor_visible(false);
  console_.move_to_column(setup_.column + from);
  if (cells > 0) {
    // Where the dim colour is the text's own (a screen without colours),
    // the suggestion is told apart by the field's underline, switched.
    const int style = console_.text_style();
    if (look().dim_foreground == foreground_) {
      console_.set_text_style(style ^ text_style::underline);
    }
    console_.set_colors(look().dim_foreground, background_);
    console_.write_text(rest);
    console_.set_colors(foreground_, background_);
    console_.set_text_style(style);
  }
  if (blanks > 0) console_.write_text(std::string(static_cast<std::size_t>(blanks), ' '));
  console_.move_to_column(cursor_column());
  if (!done_ && !away_) console_.set_cursor_visible(true);
}

// The candidates on the rows below the field, in its width and colours,
// until the next key.
void FieldEditor::Field::open_suggestion_list(const std::vector<std::string>& shown) {
  const int below = console_.rows() - setup_.row;
  const int rows = std::min({static_cast<int>(shown.size()), choice_list_rows, below});
  if (rows <= 0) return refuse();
  const int first_row = setup_.row + 1;
  suggestion_list_ = SuggestionList{first_row, rows, cells_under(first_row, rows)};
  const int width = look().width;
  console_.set_cursor_visible(false);
  console_.set_colors(foreground_, background_);
  for (int k = 0; k < rows; ++k) {
    const std::string& candidate = shown[static_cast<std::size_t>(k)];
    const Fitting fit = fitting(candidate, width, setup_.console_utf8);
    console_.move_cursor(first_row + k, setup_.column);
    console_.write_text(candidate.substr(0, fit.bytes) +
                        std::string(static_cast<std::size_t>(width - fit.cells), ' '));
  }
  console_.move_cursor(setup_.row, cursor_column());
  console_.set_cursor_visible(true);
}

void FieldEditor::Field::close_suggestion_list() {
  const SuggestionList list = std::move(*suggestion_list_);
  suggestion_list_.reset();
  restore_cells(list.first_row, list.rows, list.covered);
}

}  // namespace fieldentry
