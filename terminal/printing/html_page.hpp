#pragma once

#include <string>
#include <string_view>

namespace velmora::printing {

// The frame every printable HTML page shares: paper width, monospace body, the logo classes and
// the optional print-and-close script. Titles are escaped here; the body is trusted markup.
struct HtmlPageFrame {
  std::string title;
  int widthMm = 80;  // 58 or 80
  int fontSize = 12;
  bool exactColours = false;
  std::string styles;  // the document's own class rules
  bool autoPrintScript = false;
};

std::string renderHtmlPage(const HtmlPageFrame& frame, std::string_view body);

// Rules for the logo image and its boxes on this paper width.
std::string logoStyles(int widthMm);
// The logo image in its centred wrapper; the source is escaped.
std::string logoHtml(std::string_view source, std::string_view position, std::string_view logoSize);

// The page width for an HTML document: exactly 58 gives 58 mm, anything else 80 mm.
inline int htmlPageWidth(int requested) {
  return requested == 58 ? 58 : 80;
}

}  // namespace velmora::printing
