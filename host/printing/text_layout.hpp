#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::host {

// Number of columns a text takes on the printer: one per code point.
std::size_t text_columns(std::string_view utf8);

// Plain-text lines no wider than a fixed number of columns, filled the way a browser flows text:
// runs of HTML white space collapse to one space, words wrap at spaces, and a word wider than
// the line is cut. Lines never end in a space.
class LineLayout {
 public:
  explicit LineLayout(std::size_t width) : width_(width > 0 ? width : 1) {}

  // Flowing text; words continue across calls until white space separates them.
  void text(std::string_view utf8);
  // Text whose spaces and line feeds are kept as they are (tabs go to the next multiple of 8);
  // lines wider than the layout are cut.
  void preformatted(std::string_view utf8);
  // Ends the current line; on an empty line, leaves an empty line.
  void line_break();
  // Starts a new line unless the current one is still empty.
  void block_boundary();
  // A whole line of its own, already laid out (at most `width` columns).
  void whole_line(std::string line);

  std::size_t width() const { return width_; }
  // The lines laid out so far, the current one included.
  std::vector<std::string> finish();

 private:
  void place_word();
  void end_line();
  void append_to_line(std::string_view piece, std::size_t columns);

  std::size_t width_;
  std::vector<std::string> lines_;
  std::string line_;
  std::size_t line_columns_ = 0;
  std::string word_;
  std::size_t word_columns_ = 0;
  bool space_pending_ = false;
};

}  // namespace velmora::host
