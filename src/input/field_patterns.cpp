#include <fieldentry/field_patterns.h>
#include <fieldentry/text.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace fieldentry {
namespace {

// What one check may cost. The match limit counts PCRE2's backtracking
// steps: a million is a few milliseconds of a runaway pattern, and far more
// than any sane pattern needs on a line of text (a simple pattern on a
// mebibyte takes a handful). The depth limit bounds the backtracking frames
// kept at once, and the heap limit the memory they take, whatever the
// pattern's groups: a pattern that nests one frame per character gives up
// on a long text rather than taking the memory.
constexpr std::uint32_t match_limit = 1'000'000;
constexpr std::uint32_t depth_limit = 100'000;
constexpr std::uint32_t heap_limit_kib = 64 * 1024;

std::string error_message(int code) {
  std::array<PCRE2_UCHAR, 256> buffer{};
  if (pcre2_get_error_message(code, buffer.data(), buffer.size()) < 0) {
    return "PCRE2 error " + std::to_string(code);
  }
  return reinterpret_cast<const char*>(buffer.data());
}

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct ContextFree {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// A compiled pattern and the limits it is matched under, shared by every
// copy of the check; matching reads them only, so copies may run at once.
class Pattern {
 public:
  explicit Pattern(std::string_view pattern) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    // Anchored at both ends: the whole text must match, not a part of it.
    // Text that is not UTF-8 simply matches nothing, and \C, which could
    // split a character, is refused.
    constexpr std::uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ANCHORED |
                                      PCRE2_ENDANCHORED | PCRE2_NEVER_BACKSLASH_C;
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(pattern.empty() ? "" : pattern.data());
    code_.reset(pcre2_compile(bytes, pattern.size(), options, &code, &offset, nullptr));
    if (!code_) {
      throw FieldOptionsInvalid("the pattern " + shown_on_one_line(pattern) +
                                " does not compile: " + error_message(code) + " at offset " +
                                std::to_string(offset));
    }
    context_.reset(pcre2_match_context_create(nullptr));
    if (!context_) throw std::bad_alloc();
    pcre2_set_match_limit(context_.get(), match_limit);
    pcre2_set_depth_limit(context_.get(), depth_limit);
    pcre2_set_heap_limit(context_.get(), heap_limit_kib);
  }

  // Nothing when the whole text matches; otherwise why not, as a message
  // (empty: it does not match).
  std::optional<std::string> refusal(std::string_view text) const {
    const std::unique_ptr<pcre2_match_data, MatchDataFree> data(
        pcre2_match_data_create(1, nullptr));
    if (!data) throw std::bad_alloc();
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(text.empty() ? "" : text.data());
    const int result =
        pcre2_match(code_.get(), bytes, text.size(), 0, 0, data.get(), context_.get());
    // (*ACCEPT) may end a match early: only one to the end is the whole text.
    if (result >= 0 && pcre2_get_ovector_pointer(data.get())[1] == text.size()) {
      return std::nullopt;
    }
    if (result >= 0 || result == PCRE2_ERROR_NOMATCH) return std::string();
    if (result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT ||
        result == PCRE2_ERROR_HEAPLIMIT) {
      return "the text took too long to check";
    }
    return "the text could not be checked: " + error_message(result);
  }

 private:
  std::unique_ptr<pcre2_code, CodeFree> code_;
  std::unique_ptr<pcre2_match_context, ContextFree> context_;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

enum class Ipv4Fault { none, shape, leading_zero };

Ipv4Fault ipv4_fault(std::string_view text) {
  bool leading_zero = false;
  std::size_t at = 0;
  for (int number = 1;; ++number) {
    const std::size_t start = at;
    int value = 0;
    while (at < text.size() && is_digit(text[at]) && at - start < 4) {
      value = value * 10 + (text[at] - '0');
      ++at;
    }
    const std::size_t digits = at - start;
    if (digits == 0 || digits > 3 || value > 255) return Ipv4Fault::shape;
    leading_zero = leading_zero || (digits > 1 && text[start] == '0');
    if (number == 4) break;
    if (at == text.size() || text[at] != '.') return Ipv4Fault::shape;
    ++at;
  }
  if (at != text.size()) return Ipv4Fault::shape;
  return leading_zero ? Ipv4Fault::leading_zero : Ipv4Fault::none;
}

}  // namespace

TextCheck pattern_check(std::string_view pattern, std::string message) {
  auto compiled = std::make_shared<const Pattern>(pattern);
  if (message.empty()) message = "does not match " + shown_on_one_line(pattern);
  return [compiled = std::move(compiled),
          message = std::move(message)](std::string_view text) -> std::optional<std::string> {
    std::optional<std::string> refusal = compiled->refusal(text);
    if (refusal && refusal->empty()) return message;
    return refusal;
  };
}

TextCheck ipv4_check(std::string message) {
  return [message = std::move(message)](std::string_view text) -> std::optional<std::string> {
    const Ipv4Fault fault = ipv4_fault(text);
    if (fault == Ipv4Fault::none) return std::nullopt;
    if (!message.empty()) return message;
    std::string wanted = "an IPv4 address: four numbers 0-255 with dots between";
    if (fault == Ipv4Fault::leading_zero) wanted += ", no leading zeros";
    return wanted;
  };
}

CharacterFilter ipv4_filter() {
  return [](char32_t character, std::string_view text, int /*index*/) {
    if (character >= U'0' && character <= U'9') return true;
    return character == U'.' && std::count(text.begin(), text.end(), '.') < 3;
  };
}

}  // namespace fieldentry
