/*
 * Turns receipt HTML into plain text for a 64-column printer. The page is parsed within a time
 * budget. A TextRenderer then walks the tree with an explicit stack and feeds a LineLayout: text,
 * line breaks, block boundaries, list markers and table rows. The renderer renders table rows
 * itself, each cell in its own LineLayout, so that a row can be placed on one line. The joined
 * lines then lose printer control bytes, get plain spaces for no-break spaces, are trimmed and end
 * with two line feeds.
 */
#include "host/printing/fallback_text.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "host/core/utf8.hpp"
#include "host/printing/html_document.hpp"
#include "host/printing/text_layout.hpp"

namespace velmora::host {
namespace {

// Rows of tables nested deeper than this are laid out cell after cell instead of side by side,
// which bounds the recursion that side-by-side cells need.
constexpr int kMaxAlignedTableDepth = 8;

// A skipped element's whole subtree is dropped, so text inside a script or a button never prints.
bool is_skipped(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_VIDEO:
    case GUMBO_TAG_AUDIO:
    case GUMBO_TAG_CANVAS:
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_TEXTAREA:
      return true;
    default:
      return false;
  }
}

// Block elements mark a boundary both on entry and on exit.
bool is_block(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_P:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_XMP:
      return true;
    default:
      return false;
  }
}

// A counter rather than a flag, because these elements can nest.
bool keeps_white_space(GumboTag tag) {
  return tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_XMP ||
         tag == GUMBO_TAG_PLAINTEXT;
}

// Elements that a print stylesheet or the page itself keeps off the paper.
bool is_hidden(const GumboElement& element) {
  // The `hidden` attribute hides an element whatever its value.
  if (gumbo_get_attribute(&element.attributes, "hidden")) return true;
  const GumboAttribute* style = gumbo_get_attribute(&element.attributes, "style");
  if (!style) return false;
  std::string compact;
  // Drops white space and lower-cases A-Z, so "Display : NONE" becomes "display:none".
  for (const char* p = style->value; *p; ++p) {
    const char c = *p;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') continue;
    compact += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return compact.find("display:none") != std::string::npos;
}

long list_start(const GumboElement& element) {
  const GumboAttribute* start = gumbo_get_attribute(&element.attributes, "start");
  if (!start) return 1;
  char* end = nullptr;
  // "5abc" gives 5 and "-3" gives -3; text without leading digits, or an empty value, gives 1.
  const long value = std::strtol(start->value, &end, 10);
  return end != start->value ? value : 1;
}

const GumboVector& children_of(const GumboNode* node) {
  // The root handed to render_children may be the document node, whose children live in a
  // different union member.
  return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

struct ListLevel {
  bool ordered;
  // The number of the next item of an ordered list; unused for unordered ones.
  long next;
};

// Walks a subtree in document order without recursion (the parser accepts any depth), feeding
// the layout. Only side-by-side table cells recurse, and only kMaxAlignedTableDepth deep.
class TextRenderer {
 public:
  TextRenderer(LineLayout& layout, int table_depth) : layout_(layout), table_depth_(table_depth) {}

  void render_children(const GumboNode* parent) {
    struct Frame {
      const GumboNode* node;
      unsigned next_child;
    };
    std::vector<Frame> stack{{parent, 0}};
    // Every element whose enter returned true gets exactly one leave, which keeps `preformatted_`
    // and `lists_` balanced.
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const GumboVector& children = children_of(frame.node);
      if (frame.next_child >= children.length) {
        // The bottom frame is the root, for which enter never ran, so it must not be left either.
        if (stack.size() > 1) leave(frame.node->v.element);
        stack.pop_back();
        continue;
      }
      // The child index advances before push_back. After push_back, `frame` may dangle and must
      // not be used.
      const auto* child = static_cast<const GumboNode*>(children.data[frame.next_child++]);
      if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
          child->type == GUMBO_NODE_CDATA) {
        const char* text = child->v.text.text;
        if (preformatted_ > 0) {
          layout_.preformatted(text);
        } else {
          layout_.text(text);
        }
      } else if (child->type == GUMBO_NODE_ELEMENT && enter(child)) {
        stack.push_back({child, 0});
      }
    }
  }

 private:
  // Returns whether the element's children are to be walked.
  bool enter(const GumboNode* node) {
    const GumboElement& element = node->v.element;
    const GumboTag tag = element.tag;
    // Returning false also means leave won't run, so nothing may be pushed or counted before this
    // point.
    if (is_skipped(tag) || is_hidden(element)) return false;
    if (tag == GUMBO_TAG_BR) {
      layout_.line_break();
      return false;
    }
    if (tag == GUMBO_TAG_HR) {
      // For example, a full line of 64 dashes at the top level.
      layout_.whole_line(std::string(layout_.width(), '-'));
      return false;
    }
    // Past the depth limit, a row falls through: it is a block, and its cells are walked in order
    // with spaces around them.
    if (tag == GUMBO_TAG_TR && table_depth_ < kMaxAlignedTableDepth) {
      render_row(element);
      return false;
    }
    // Pads each cell on both sides, so that the text of neighbouring cells doesn't run together
    // when cells are walked in order.
    if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) layout_.text(" ");
    if (is_block(tag)) layout_.block_boundary();
    if (keeps_white_space(tag)) ++preformatted_;
    if (tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL || tag == GUMBO_TAG_MENU) {
      lists_.push_back({tag == GUMBO_TAG_OL, tag == GUMBO_TAG_OL ? list_start(element) : 0});
    }
    // An item outside any list, or in an unordered one, gets "-".
    if (tag == GUMBO_TAG_LI) layout_.text(list_marker() + " ");
    return true;
  }

  // Undoes enter's steps in reverse order.
  void leave(const GumboElement& element) {
    const GumboTag tag = element.tag;
    if (keeps_white_space(tag)) --preformatted_;
    if (tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL || tag == GUMBO_TAG_MENU) lists_.pop_back();
    if (is_block(tag)) layout_.block_boundary();
    if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) layout_.text(" ");
  }

  std::string list_marker() {
    if (lists_.empty() || !lists_.back().ordered) return "-";
    // Post-increment: a list with start="5" numbers its items "5.", "6.", and so on.
    return std::to_string(lists_.back().next++) + ".";
  }

  // A row whose cells each fit on one line and fit together goes on one line, the last cell
  // pushed to the right edge (item ... price); otherwise each cell's lines follow one another.
  void render_row(const GumboElement& row) {
    std::vector<std::vector<std::string>> cells;
    for (unsigned i = 0; i < row.children.length; ++i) {
      const auto* cell = static_cast<const GumboNode*>(row.children.data[i]);
      if (cell->type != GUMBO_NODE_ELEMENT) continue;
      const GumboElement& element = cell->v.element;
      if ((element.tag != GUMBO_TAG_TD && element.tag != GUMBO_TAG_TH) || is_hidden(element)) {
        continue;
      }
      // Each cell is laid out at the parent's width, one table level deeper, and feeds that
      // level's limit.
      LineLayout cell_layout(layout_.width());
      TextRenderer(cell_layout, table_depth_ + 1).render_children(cell);
      auto lines = cell_layout.finish();
      while (!lines.empty() && lines.back().empty()) lines.pop_back();
      const auto first =
          std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); });
      lines.erase(lines.begin(), first);
      // Cells with no text are dropped entirely, so the cells that remain still align.
      if (!lines.empty()) cells.push_back(std::move(lines));
    }
    // Text directly inside the row, outside any cell, is not walked.
    layout_.block_boundary();
    if (cells.empty()) return;

    // Example at width 64: "Coffee" (6) and "3.50" (4) give 1 + 6 + 4 = 11, which fits.
    std::size_t columns = cells.size() - 1;  // one space between cells
    bool single_lines = true;
    for (const auto& cell : cells) {
      single_lines = single_lines && cell.size() == 1;
      columns += text_columns(cell.front());
    }
    if (single_lines && columns <= layout_.width()) {
      std::string line = cells.front().front();
      if (cells.size() > 1) {
        // Middle cells are joined with single spaces. With three cells "2", "Tea" and "1.00", the
        // line becomes "2 Tea".
        for (std::size_t i = 1; i + 1 < cells.size(); ++i) line += ' ' + cells[i].front();
        const std::string& last = cells.back().front();
        const std::size_t used = text_columns(line) + text_columns(last);
        // `used` is always one less than `columns`, which is at most the width, so the subtraction
        // can't underflow. For "Coffee" and "3.50", 54 spaces make the line exactly 64 columns.
        line.append(layout_.width() - used, ' ');
        line += last;
      }
      layout_.whole_line(std::move(line));
      return;
    }
    // A cell that doesn't fit keeps its lines in order, cell after cell.
    for (auto& cell : cells) {
      for (auto& line : cell) layout_.whole_line(std::move(line));
    }
  }

  LineLayout& layout_;
  int table_depth_;
  int preformatted_ = 0;
  std::vector<ListLevel> lists_;
};

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines are separated by a line feed; none is added after the last.
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

// The text goes to the printer as it is, and a printer reads control characters as commands: an
// ESC in a product name or a note could open the cash drawer or cut the paper. So only line feeds
// and tabs survive among them; carriage returns go too, and no-break spaces print as spaces.
bool is_printer_command_byte(char c) {
  // The cast keeps UTF-8 bytes at 0x80 and above, which are negative as a signed char, from
  // counting as control bytes.
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7f;
}

std::string plain_spaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // C2 A0 is the UTF-8 form of U+00A0. A lone C2 byte is kept as it is.
    if (text[i] == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
      out += ' ';
      ++i;
    } else if (!is_printer_command_byte(text[i])) {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

Outcome<std::string> render_fallback_text(std::string_view html,
                                          std::chrono::milliseconds parse_budget) {
  auto document = HtmlDocument::parse(html, parse_budget);
  if (!document.ok()) {
    return Outcome<std::string>::failure("Unable to parse HTML fallback content: " +
                                         document.error);
  }
  LineLayout layout(kFallbackColumns);
  TextRenderer(layout, 0).render_children((*document.value)->document());
  // No-break spaces become plain spaces before the trim, so they are trimmed at the edges like
  // other white space.
  std::string text = trim_unicode(plain_spaces(join_lines(layout.finish())));
  // A page that holds, for example, only images or scripts ends here.
  if (text.empty()) return Outcome<std::string>::failure("HTML fallback has no printable text.");
  text += "\n\n";
  return Outcome<std::string>::success(std::move(text));
}

}  // namespace velmora::host
