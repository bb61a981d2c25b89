/*
 * Builds a five-field form on rows 2 to 6, runs it on the caller's console and turns the submitted
 * values into a Sample. The values come back by position, in the order the fields were added, so
 * the push_back calls and the indexes read at the end must change together. A form left without
 * submitting gives nothing.
 */
#include "sample_intake.h"

#include <fieldentry/field_ranges.h>
#include <fieldentry/form.h>

#include <utility>

namespace {

fieldentry::FormField field(std::string label, int row, int width) {
  fieldentry::FormField f;
  f.label = std::move(label);
  f.field.row = row;
  f.field.column = 16;
  f.field.width = width;
  return f;
}

fieldentry::FormOptions intake_form() {
  using namespace fieldentry;
  FormOptions options;
  FormField code = field("Sample code", 2, 7);
  code.field.kind = Picture{"!!-9999"};  // two letters, kept in capitals, and four digits
  code.field.rules.required = true;
  // Filling the last position moves on without Enter: after "ab1234" the next key already goes to
  // the date.
  code.autoskip = true;
  options.fields.push_back(code);

  FormField taken_on = field("Taken on", 3, 10);
  taken_on.field.kind = Picture{date_picture("YYYY-MM-DD")};
  taken_on.field.rules.check = date_check("YYYY-MM-DD", "2020-01-01");
  taken_on.autoskip = true;
  options.fields.push_back(taken_on);

  FormField kind = field("Kind", 4, 8);
  kind.field.kind = Choices{{"blood", "urine", "tissue", "saliva"}};
  kind.field.rules.required = true;
  options.fields.push_back(kind);

  FormField volume = field("Volume (ml)", 5, 6);
  volume.field.kind = Text{.numeric = 1};
  // Works to one decimal, like the field's numeric mode; 60 is refused with a message naming 0.5
  // to 50.0.
  volume.field.rules.check = range_check(1, "0.5", "50");
  options.fields.push_back(volume);

  FormField taken_by = field("Taken by", 6, 20);
  taken_by.field.rules.required = true;
  options.fields.push_back(taken_by);

  options.message_row = 8;
  options.message_column = 2;
  return options;
}

}  // namespace

std::optional<Sample> run_intake_form(fieldentry::Console& console) {
  fieldentry::Form form(console, intake_form());
  const fieldentry::FormResult result = form.run();
  if (!result.submitted) return std::nullopt;
  return Sample{result.values[0], result.values[1], result.values[2], result.values[3],
                result.values[4]};
}
