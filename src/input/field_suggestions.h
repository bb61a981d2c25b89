// A field's earlier answers and suggestions, beside the editor: Up and Down
// through the history, the suggestion dimmed after the text, Tab's
// completion and the list of the candidates below the field. A store of
// its own that a field of text keeps and calls; it edits only through the
// host's replace_with, one undo step each.
#pragma once

#include <fieldentry/field_history.h>
#include <fieldentry/field_input.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "input/field_recall.h"
#include "input/kinds/kind_editing.h"
#include "input/list_below.h"

namespace fieldentry {

class FieldSuggestions {
 public:
  // `fits` says whether the field could hold a text (the kind's check).
  FieldSuggestions(const FieldHistory* history, Suggestions suggest,
                   std::function<bool(const std::string&)> fits);

  bool has_history() const { return history_ != nullptr; }
  // Up (older) or Down through the history.
  void recall(KindHost& host, bool older);
  // Right or End at the end of the text takes the suggestion shown.
  bool take_suggestion(KindHost& host);
  // Tab: the longest start the candidates share, or their list.
  void complete(KindHost& host);
  // Where Tab could end the field or move from it, it is the field's only
  // while there is something to complete.
  bool keeps_tab(const KindHost& host) const { return !completion(host).empty(); }

  // The suggestion after the text as it now stands (none once the user has
  // left); `all`: the field was drawn whole, every cell after the text blank.
  void show(KindHost& host, bool all);
  bool list_open() const { return list_.has_value(); }
  void close_list(KindHost& host);

 private:
  std::vector<std::string> candidates(const KindHost& host,
                                      std::size_t most = std::numeric_limits<std::size_t>::max(),
                                      bool longer = false) const;
  std::string completion(const KindHost& host) const;
  void open_list(KindHost& host, const std::vector<std::string>& shown);

  const FieldHistory* history_;
  Suggestions suggest_;
  std::function<bool(const std::string&)> fits_;
  HistoryRecall recall_;
  // The suggestion shown dimmed: the whole text, and what of it is drawn.
  std::string suggested_;
  DimmedTail tail_;
  std::optional<CoveredCells> list_;
};

}  // namespace fieldentry
