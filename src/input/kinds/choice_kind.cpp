// A choice field: its text one of a list, or empty. Typing narrows to the
// first choice that starts with what was typed, its untyped rest dimmed
// after it; F4 or Alt-Down opens the list below the field, which scrolls;
// leaving, the text becomes the choice in the list's own spelling.
#include <fieldentry/text.h>

#include <algorithm>
#include <utility>

#include "input/field_setup.h"
#include "input/kinds/field_choices.h"
#include "input/kinds/kinds.h"
#include "input/list_below.h"

namespace fieldentry {
namespace {

// What marks a list that goes on above its first row or below its last,
// in the last cell of that row.
constexpr char more_above = '^';
constexpr char more_below = 'v';

class ChoiceKind final : public KindEditing {
 public:
  explicit ChoiceKind(FieldChoices choices)
      : KindEditing({.judges_text = true, .takes_keys = true}), choices_(std::move(choices)) {}

  const std::string& value() const override { return value_; }
  void check_text(std::string_view text) const override {
    if (!text.empty() && !is_whole_choice(text)) {
      throw FieldTextInvalid("\"" + shown_on_one_line(text) + "\" is not one of the choices");
    }
  }

  bool key(KeyPress key) override {
    if (!keeps(key)) return false;
    open_list();
    return true;
  }
  bool keeps(KeyPress key) const override {
    return key == extended(scan::f4) || key == extended(scan::alt_down);
  }
  bool list_key(KeyPress key) override;
  bool takes_every_key() const override { return list_.has_value(); }

  bool allows(const ProposedText& proposed) const override {
    scratch_.assign(proposed.before).append(proposed.after);
    return choices_.first_match(scratch_).found();
  }
  std::optional<std::string> refused_character() const override;
  bool selects() const override { return false; }

  void changed() override {
    const std::string& typed = host().line().text();
    const FieldChoices::Match match = choices_.first_match(typed);
    value_ = typed.empty() || !match.found() ? typed : choices_.choice(match.index);
  }
  void shown(bool all) override;
  void left() override;

 private:
  // The list as open: the choices it holds, in the list's order, the one
  // selected, the first shown, and what it covers.
  struct List {
    std::vector<int> choices;
    int selected = 0;
    int top = 0;
    int rows = 0;
    CoveredCells covered;
  };

  bool is_whole_choice(std::string_view text) const {
    const FieldChoices::Match match = choices_.first_match(text);
    return match.found() && match.typed_end == choices_.choice(match.index).size();
  }
  void open_list();
  void select(int next);
  void draw_list();
  void draw_list_row(int k);
  void close_list();
  void back_to_field();

  FieldChoices choices_;
  std::string value_;
  std::optional<List> list_;
  mutable std::string scratch_;
  // The rest of a choice as shown, and for which text (none: drawn whole
  // since).
  DimmedTail rest_;
  std::optional<std::string> rest_shown_for_;
};

// "one of: small, medium, large", as far as a screen's row could show it.
std::optional<std::string> ChoiceKind::refused_character() const {
  if (!host().setup().rule_message.empty()) return host().setup().rule_message;
  const auto enough = static_cast<std::size_t>(host().console().columns()) * 4;
  std::string message = "one of: ";
  for (int i = 0; i < choices_.size() && message.size() <= enough; ++i) {
    if (i > 0) message += ", ";
    message += choices_.choice(i);
  }
  return message;
}

// The untyped rest of the choice, dimmed after the text; what it took
// before and no longer does, blanked.
void ChoiceKind::shown(bool all) {
  if (all) {
    rest_.forget();
    rest_shown_for_.reset();
  }
  if (!host().fits_screen()) return;
  const std::string& typed = host().line().text();
  if (rest_shown_for_ == typed) return;
  const FieldChoices::Match match = choices_.first_match(typed);
  const std::string_view rest =
      typed.empty() || !match.found()
          ? std::string_view()
          : std::string_view(choices_.choice(match.index)).substr(match.typed_end);
  const int cells = host().setup().console_utf8 ? text_width(rest) : static_cast<int>(rest.size());
  rest_shown_for_ = typed;
  rest_.show(host(), rest, cells);
}

// Leaving, the text becomes the choice it is the start of.
void ChoiceKind::left() {
  if (list_) close_list();
  if (value_.empty() || host().line().text() == value_) return;
  host().replace_with(value_);
}

// ---- the list ----

// Every choice when the field holds a whole one, the one it holds marked;
// the choices that start with what was typed otherwise.
void ChoiceKind::open_list() {
  const std::string& typed = host().line().text();
  std::vector<int> choices;
  if (is_whole_choice(typed)) {
    choices.resize(static_cast<std::size_t>(choices_.size()));
    for (int i = 0; i < choices_.size(); ++i) choices[static_cast<std::size_t>(i)] = i;
  } else {
    choices = choices_.matches(typed);
  }
  // Below on the rows there are; above only with none below, since above a
  // console drawn amid the shell's lines stand lines that are not its own.
  const FieldSetup& setup = host().setup();
  const Console& console = host().console();
  const int below = console.rows() - setup.row;
  const int above = setup.row - 1;
  const int wanted = std::min(static_cast<int>(choices.size()), choice_list_rows);
  const int rows = std::min(wanted, below > 0 ? below : above);
  if (rows <= 0 || !host().fits_screen()) return host().refuse();
  const int first_row = below > 0 ? setup.row + 1 : setup.row - rows;
  const auto at_value = std::find_if(choices.begin(), choices.end(),
                                     [&](int i) { return choices_.choice(i) == value_; });
  const int selected = at_value == choices.end() ? 0 : static_cast<int>(at_value - choices.begin());
  // The one selected on the list's middle row where it can be.
  const int count = static_cast<int>(choices.size());
  const int top = std::clamp(selected - rows / 2, 0, count - rows);
  list_.emplace(List{std::move(choices), selected, top, rows,
                     CoveredCells(console, first_row, rows, setup.column, host().look().width)});
  draw_list();
}

// The keys while the list is open: Up and Down move in it, Page Up and Page
// Down by its rows, Home and End to its ends; Enter takes the choice, Esc
// closes it; any other key closes it and goes to the field. Returns whether
// the key was the list's.
bool ChoiceKind::list_key(KeyPress key) {
  if (!list_) return false;
  const int last = static_cast<int>(list_->choices.size()) - 1;
  const int at = list_->selected;
  std::optional<int> next;
  if (key == extended(scan::down)) next = at + 1;
  if (key == extended(scan::up)) next = at - 1;
  if (key == extended(scan::page_down)) next = std::min(at + list_->rows, last);
  if (key == extended(scan::page_up)) next = std::max(at - list_->rows, 0);
  if (key == extended(scan::home)) next = 0;
  if (key == extended(scan::end)) next = last;
  if (next) {
    if (*next < 0 || *next > last || *next == at) {
      host().refuse();
    } else {
      select(*next);
    }
    return true;
  }
  const bool take = key == ordinary(key::enter);
  const int taken = list_->choices[static_cast<std::size_t>(at)];
  close_list();
  if (take) host().replace_with(choices_.choice(taken));
  return take || key == ordinary(key::escape);
}

// The selection moves; the list scrolls to keep it in sight, drawn whole
// then, or only the two rows that change.
void ChoiceKind::select(int next) {
  List& list = *list_;
  const int previous = list.selected;
  list.selected = next;
  const int top = std::clamp(list.top, next - list.rows + 1, next);
  Console& console = host().console();
  console.set_cursor_visible(false);
  if (top != list.top) {
    list.top = top;
    draw_list();
    return;
  }
  draw_list_row(previous - list.top);
  draw_list_row(next - list.top);
  back_to_field();
}

void ChoiceKind::draw_list() {
  host().console().set_cursor_visible(false);
  for (int k = 0; k < list_->rows; ++k) draw_list_row(k);
  back_to_field();
}

// One choice of the list across the field's width; the selected one in the
// field's colours swapped, or in reverse video where swapping them changes
// nothing (a field in the terminal's own colours, drawn without colour).
// The last cell of the first and the last row marks more choices beyond.
void ChoiceKind::draw_list_row(int k) {
  const List& list = *list_;
  const int index = list.top + k;
  const std::string& choice = choices_.choice(list.choices[static_cast<std::size_t>(index)]);
  const bool selected = index == list.selected;
  const int foreground = host().foreground();
  const int background = host().background();
  const int width = host().look().width;
  Console& console = host().console();
  const int style = console.text_style();
  console.set_colors(selected ? background : foreground, selected ? foreground : background);
  if (selected && foreground == background) console.set_text_style(style ^ text_style::reverse);
  console.move_cursor(list.covered.first_row() + k, host().setup().column);
  const bool above = k == 0 && list.top > 0;
  const bool below =
      k == list.rows - 1 && list.top + list.rows < static_cast<int>(list.choices.size());
  const char mark = above ? more_above : below ? more_below : 0;
  console.write_text(list_row(choice, width, host().setup().console_utf8, mark));
  console.set_text_style(style);
  console.set_colors(foreground, background);
}

void ChoiceKind::close_list() {
  const List list = std::move(*list_);
  list_.reset();
  list.covered.give_back(host().console(), host().foreground(), host().background());
  back_to_field();
}

void ChoiceKind::back_to_field() {
  Console& console = host().console();
  console.set_colors(host().foreground(), host().background());
  console.move_cursor(host().setup().row, host().cursor_column());
  console.set_cursor_visible(true);
}

}  // namespace

std::unique_ptr<KindEditing> make_choice_kind(const Choices& choices, const FieldOptions& options,
                                              FieldSetup& setup) {
  const bool utf8 = setup.utf8();
  check_showable(options.text, utf8, "the initial text");
  std::string error;
  std::optional<FieldChoices> list = FieldChoices::make(choices.list, error);
  if (!list) throw FieldOptionsInvalid(error);
  if (list->size() == 0) throw FieldOptionsInvalid("a choice field needs at least one choice");
  int longest = 0;
  for (const std::string& choice : choices.list) {
    check_showable(choice, utf8, "the choice \"" + shown_on_one_line(choice) + "\"");
    const TextMeasure measure = measure_text(choice, utf8);
    if (measure.cells > options.width) {
      throw FieldOptionsInvalid("the choice \"" + shown_on_one_line(choice) + "\" takes " +
                                std::to_string(measure.cells) + " cells; the field has " +
                                std::to_string(options.width));
    }
    longest = std::max(longest, measure.count);
  }
  const FieldChoices::Match match = list->first_match(options.text);
  if (!options.text.empty() &&
      (!match.found() || match.typed_end != list->choice(match.index).size())) {
    throw FieldTextInvalid("the initial text \"" + shown_on_one_line(options.text) +
                           "\" is not one of the choices");
  }
  setup.text = options.text.empty() ? std::string() : list->choice(match.index);
  setup.max_length = longest;
  setup.first_key_replaces = true;
  return std::make_unique<ChoiceKind>(std::move(*list));
}

}  // namespace fieldentry
