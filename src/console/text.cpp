/*
 * Measures, checks and cleans UTF-8 text for a console that counts in cells. Everything that walks
 * text steps by code point through decode_at, or by grapheme cluster through grapheme_size, and
 * both move at least one byte forward even on invalid input, so the loops end. Width 0 is the
 * shared sign for a cluster that cannot be shown: shown_character turns it into a question mark,
 * while is_showable_text refuses it. Pasted text takes another path, a byte-by-byte state machine
 * that drops key sequences and control bytes.
 */
#include <fieldentry/text.h>
#include <utf8proc.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "console/characters.h"

namespace fieldentry {
namespace {

constexpr unsigned char esc = 0x1B;

const utf8proc_uint8_t* bytes_of(std::string_view text) {
  return reinterpret_cast<const utf8proc_uint8_t*>(text.data());
}

// The code point at `at` and its length; the length is 1 and the code point
// negative for a byte that starts no valid UTF-8 sequence.
utf8proc_ssize_t decode_at(std::string_view text, std::size_t at, utf8proc_int32_t& code_point) {
  // Only the bytes left in text are offered, so a sequence cut short at the end counts as invalid
  // instead of being read past it.
  const utf8proc_ssize_t length = utf8proc_iterate(
      bytes_of(text) + at, static_cast<utf8proc_ssize_t>(text.size() - at), &code_point);
  if (length <= 0) {
    code_point = -1;
    return 1;
  }
  return length;
}

bool is_ascii(unsigned char byte) { return byte < 0x80; }

// Makes spellings comparable: "UTF-8", "utf8" and "Utf_8" all become "utf8".
std::string lowered_without_dashes(std::string_view text) {
  std::string result;
  for (const char c : text) {
    if (c != '-' && c != '_')
      result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return result;
}

bool names_utf8(const char* locale) {
  // language[_territory][.codeset][@modifier]
  const std::string_view name(locale);
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = name.substr(dot + 1);
  // For "de_DE.UTF-8@euro" this leaves "UTF-8". Without an @, find returns npos and substr keeps
  // the whole codeset.
  codeset = codeset.substr(0, codeset.find('@'));
  return lowered_without_dashes(codeset) == "utf8";
}

bool is_set(const char* value) { return value != nullptr && *value != '\0'; }

// Controls, surrogates, unassigned code points, combining marks and the line and paragraph
// separators: none of them can begin a cluster that fills a cell.
bool cannot_stand_alone(utf8proc_int32_t code_point) {
  switch (utf8proc_category(code_point)) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The first variable that is set decides alone, even against a later one: LC_ALL=C with
// LANG=en_US.UTF-8 gives false. An empty value counts as not set.
bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* value : {lc_all, lc_ctype, lang}) {
    if (is_set(value)) return names_utf8(value);
  }
  return false;
}

bool locale_is_utf8() {
#ifdef _WIN32
  // The Windows console takes and gives Unicode whatever the environment says.
  return true;
#else
  return locale_is_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
#endif
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (is_ascii(static_cast<unsigned char>(text[at]))) {
      ++at;
      continue;
    }
    utf8proc_int32_t code_point = 0;
    at += static_cast<std::size_t>(decode_at(text, at, code_point));
    if (code_point < 0) return false;
  }
  return true;
}

std::string encode_utf8(char32_t code_point) {
  // Surrogates and values above 0x10FFFF have no UTF-8 form and give an empty string; anything
  // else fits the four bytes of the buffer.
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return {};
  utf8proc_uint8_t buffer[4];
  const utf8proc_ssize_t length =
      utf8proc_encode_char(static_cast<utf8proc_int32_t>(code_point), buffer);
  return {reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length)};
}

// Needs at < text.size(), as the first byte is read unchecked. An invalid byte is a cluster of its
// own, of size 1.
std::size_t grapheme_size(std::string_view text, std::size_t at) {
  const auto first = static_cast<unsigned char>(text[at]);
  // ASCII followed by ASCII (or nothing) always breaks, except CR LF.
  if (is_ascii(first)) {
    if (at + 1 == text.size()) return 1;
    const auto next = static_cast<unsigned char>(text[at + 1]);
    // A non-ASCII follower may be a combining mark, so that case goes on to the full rules: "e"
    // followed by U+0301 is one cluster of 3 bytes.
    if (is_ascii(next)) return first == '\r' && next == '\n' ? 2 : 1;
  }
  utf8proc_int32_t previous = 0;
  std::size_t end = at + static_cast<std::size_t>(decode_at(text, at, previous));
  if (previous < 0) return 1;
  // Must be kept from one pair to the next: the break rules depend on what came earlier, so that
  // four regional indicators in a row split into two flags of 8 bytes each.
  utf8proc_int32_t state = 0;
  while (end < text.size()) {
    utf8proc_int32_t next = 0;
    const utf8proc_ssize_t length = decode_at(text, end, next);
    // An invalid byte ends the cluster and is left for the next call.
    if (next < 0 || utf8proc_grapheme_break_stateful(previous, next, &state)) break;
    previous = next;
    end += static_cast<std::size_t>(length);
  }
  return end - at;
}

// Cells the cluster takes, or 0 if it cannot be shown. Widths of its code points are added up, so
// "e" with U+0301 is 1 + 0 = 1. CR LF gets past the single-byte test but is caught as a control by
// its lead.
int grapheme_width(std::string_view cluster) {
  if (cluster.empty()) return 0;
  const auto first = static_cast<unsigned char>(cluster[0]);
  if (cluster.size() == 1 && is_ascii(first)) return is_printable_ascii(first) ? 1 : 0;
  utf8proc_int32_t lead = 0;
  std::size_t at = static_cast<std::size_t>(decode_at(cluster, 0, lead));
  if (lead < 0 || cannot_stand_alone(lead)) return 0;
  int width = utf8proc_charwidth(lead);
  while (at < cluster.size()) {
    utf8proc_int32_t code_point = 0;
    at += static_cast<std::size_t>(decode_at(cluster, at, code_point));
    if (code_point < 0) return 0;
    width += utf8proc_charwidth(code_point);
  }
  return width;
}

ShownCharacter shown_character(std::string_view text, std::size_t at) {
  const std::size_t size = grapheme_size(text, at);
  const std::string_view character = text.substr(at, size);
  const int cells = grapheme_width(character);
  // The size stays that of the original cluster, so callers step over all of it: CR LF is one
  // question mark in one cell, but 2 bytes long.
  if (cells == 0) return {size, "?", 1};
  return {size, character, cells};
}

// Counts the replacements too, so the width agrees with what shown_character gives to draw: "a", a
// tab and "b" make 3.
int text_width(std::string_view text) {
  int width = 0;
  for (std::size_t at = 0; at < text.size();) {
    const ShownCharacter character = shown_character(text, at);
    width += character.cells;
    at += character.size;
  }
  return width;
}

bool is_showable_text(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t size = grapheme_size(text, at);
    if (grapheme_width(text.substr(at, size)) == 0) return false;
    at += size;
  }
  return true;
}

// The state outlives the call, so a key sequence or a CR LF split between two feeds is still
// recognised. ESC [ 3 1 m A adds only "A": the bracket enters in_csi, the digits stay there, and m
// ends the sequence.
void PasteFilter::feed(std::string_view raw, std::string& out) {
  for (const char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::after_cr:
        state_ = State::text;
        if (byte == '\n') continue;  // CR LF is one line break
        break;
      case State::after_esc:
        state_ = byte == '[' ? State::in_csi : byte == 'O' ? State::in_ss3 : State::text;
        // A control byte is not swallowed but falls through to the tests below, so a second ESC
        // starts a new sequence and a CR still becomes a space.
        if (byte >= 0x20) continue;  // ESC and the key it would have started
        break;
      case State::in_csi:
        if (byte >= 0x40 && byte <= 0x7E) state_ = State::text;
        if (byte >= 0x20 && byte <= 0x7E) continue;
        state_ = State::text;  // a control byte breaks the sequence off
        break;
      case State::in_ss3:
        // Exactly one byte follows ESC O, and it is dropped whatever it is.
        state_ = State::text;
        continue;
      case State::text:
        break;
    }
    if (byte == '\r') {
      out += ' ';
      state_ = State::after_cr;
    } else if (byte == '\n' || byte == '\t') {
      out += ' ';
    } else if (byte == esc) {
      // Bytes from 0x80 up pass the last test below, which keeps multi-byte UTF-8 characters
      // whole.
      state_ = State::after_esc;
    } else if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    }
  }
}

std::string shown_on_one_line(std::string_view text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    utf8proc_int32_t code_point = 0;
    const auto length = static_cast<std::size_t>(decode_at(text, at, code_point));
    // A byte that is not UTF-8 decodes as a negative code point.
    const bool control = code_point < 0x20 || (code_point >= 0x7f && code_point < 0xa0) ||
                         code_point == 0x2028 || code_point == 0x2029;
    if (control) {
      // One mark per code point, not per byte: U+0085 is 2 bytes long and U+2028 is 3, and each
      // becomes a single one.
      shown += '?';
    } else {
      shown.append(text, at, length);
    }
    at += length;
  }
  return shown;
}

// For text that is complete in one piece: the filter is new, and a sequence left unfinished at the
// end is dropped with it.
std::string paste_as_text(std::string_view raw) {
  std::string out;
  PasteFilter filter;
  filter.feed(raw, out);
  return out;
}

bool is_printable_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return is_printable_ascii(static_cast<unsigned char>(c)); });
}

DecodedCodePoint decode_code_point(std::string_view text, std::size_t at) {
  utf8proc_int32_t code_point = 0;
  const auto length = static_cast<std::size_t>(decode_at(text, at, code_point));
  if (code_point < 0) return {};
  return {static_cast<char32_t>(code_point), length, true};
}

bool is_letter(char32_t code_point) {
  // Tested before the cast, which could otherwise turn a large value negative. upper_case does the
  // same and returns such a value unchanged.
  if (code_point > 0x10FFFF) return false;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(code_point))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

char32_t upper_case(char32_t code_point) {
  if (code_point > 0x10FFFF) return code_point;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(code_point)));
}

std::string size_text(int columns, int rows) {
  return std::to_string(columns) + "x" + std::to_string(rows);
}

}  // namespace fieldentry
