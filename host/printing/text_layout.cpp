/*
 * Flows UTF-8 text into fixed-width lines for a text printer, counting one column per code point.
 * LineLayout keeps the finished lines, the line being built with its column count, and a pending
 * word. text() gathers word characters and places a word only when white space, a break or
 * finish() ends it, so a word stays open across calls. preformatted() skips word gathering and
 * appends characters one by one, cutting at the width. finish() places whatever is pending and
 * hands over the lines.
 */
#include "host/printing/text_layout.hpp"

#include "host/core/utf8.hpp"

namespace velmora::host {
namespace {

// Only these five ASCII characters separate words; other Unicode spaces such as U+00A0 stay inside
// a word.
bool is_html_space(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Byte length of the first `columns` code points of `text`.
std::size_t prefix_bytes(std::string_view text, std::size_t columns) {
  std::size_t pos = 0;
  // Stops early when the text has fewer code points than columns, returning the whole length.
  for (std::size_t i = 0; i < columns && pos < text.size(); ++i) next_code_point(text, pos);
  return pos;
}

void drop_trailing_spaces(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
}

}  // namespace

std::size_t text_columns(std::string_view utf8) {
  std::size_t pos = 0;
  std::size_t columns = 0;
  while (pos < utf8.size()) {
    next_code_point(utf8, pos);
    ++columns;
  }
  return columns;
}

void LineLayout::text(std::string_view utf8) {
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(utf8, pos);
    // A run of white space sets the same flag again and again, so it collapses into at most one
    // space.
    if (is_html_space(c)) {
      place_word();
      space_pending_ = true;
    } else {
      word_.append(utf8.substr(start, pos - start));
      ++word_columns_;
    }
  }
}

void LineLayout::preformatted(std::string_view utf8) {
  // A word still in progress is placed first. The pending space is dropped, because preformatted
  // text brings its own spaces.
  place_word();
  space_pending_ = false;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(utf8, pos);
    if (c == '\n') {
      end_line();
    } else if (c == '\r') {
      // Carriage returns are skipped, so "\r\n" ends exactly one line.
      continue;
    } else if (c == '\t') {
      // Counted once: the spaces may wrap onto a new line, where the column starts again.
      const std::size_t spaces = 8 - line_columns_ % 8;
      for (std::size_t i = 0; i < spaces; ++i) append_to_line(" ", 1);
    } else {
      append_to_line(utf8.substr(start, pos - start), 1);
    }
  }
}

void LineLayout::append_to_line(std::string_view piece, std::size_t columns) {
  // The line_columns_ check lets a piece go on an empty line even when it is wider than the width,
  // instead of ending empty lines without end.
  if (line_columns_ + columns > width_ && line_columns_ > 0) end_line();
  line_.append(piece);
  line_columns_ += columns;
}

void LineLayout::line_break() {
  place_word();
  end_line();
  space_pending_ = false;
}

void LineLayout::block_boundary() {
  place_word();
  if (line_columns_ > 0) end_line();
  space_pending_ = false;
}

void LineLayout::whole_line(std::string line) {
  block_boundary();
  drop_trailing_spaces(line);
  lines_.push_back(std::move(line));
}

std::vector<std::string> LineLayout::finish() {
  block_boundary();
  // block_boundary first places the pending word and ends an unfinished line, so nothing is lost
  // from the last line.
  return std::move(lines_);
}

void LineLayout::end_line() {
  drop_trailing_spaces(line_);
  lines_.push_back(std::move(line_));
  // Clears line_ after the move so that the next line starts from a known empty string.
  line_.clear();
  line_columns_ = 0;
}

void LineLayout::place_word() {
  if (word_.empty()) return;
  const bool space = space_pending_ && line_columns_ > 0;
  // For example, with width 10, the line "abc" (3 columns), a pending space and a 6-column word,
  // 3+1+6=10 fits, and the result is "abc" followed by a space and the word.
  if (line_columns_ + (space ? 1 : 0) + word_columns_ <= width_) {
    if (space) line_ += ' ';
    line_columns_ += space ? 1 : 0;
  } else {
    // Otherwise the word starts a fresh line, and the pending space is dropped, so no line starts
    // with a space.
    if (line_columns_ > 0) end_line();
    // A word wider than a line is cut into line-wide pieces.
    std::string_view rest = word_;
    // With width 4 and a 10-column word, two 4-column pieces become lines of their own. The last 2
    // columns stay as the word and are placed on the new current line.
    while (word_columns_ > width_) {
      const std::size_t cut = prefix_bytes(rest, width_);
      line_.assign(rest.substr(0, cut));
      line_columns_ = width_;
      end_line();
      rest.remove_prefix(cut);
      word_columns_ -= width_;
    }
    word_ = std::string(rest);
  }
  line_ += word_;
  line_columns_ += word_columns_;
  word_.clear();
  word_columns_ = 0;
  space_pending_ = false;
}

}  // namespace velmora::host
