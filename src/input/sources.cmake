# The field's sources, in one list: the library below and the fuzz targets
# (fuzz/CMakeLists.txt), which compile them themselves to instrument them,
# both take it. field_patterns.cpp, the only one that uses PCRE2, is the
# library's alone. A new file of src/input/ goes here.
set(field_input_sources
  field_input.cpp
  field_editor.cpp
  field_editing_keys.cpp
  field_selection.cpp
  field_setup.cpp
  field_view.cpp
  field_message.cpp
  field_history.cpp
  field_recall.cpp
  field_suggestions.cpp
  list_below.cpp
  undo_steps.cpp
  paste_feeder.cpp
  grapheme_line.cpp
  numeric_rules.cpp
  field_ranges.cpp
  kinds/kind_editing.cpp
  kinds/make_kind.cpp
  kinds/text_kind.cpp
  kinds/picture_kind.cpp
  kinds/field_picture.cpp
  kinds/yes_no_kind.cpp
  kinds/choice_kind.cpp
  kinds/field_choices.cpp
  kinds/stepped_kind.cpp
)
