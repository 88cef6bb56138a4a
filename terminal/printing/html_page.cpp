/*
 * Builds the printable HTML around a document body. renderHtmlPage writes the head, the
 * paper-width body rule, the document's own styles and, optionally, a script. logoStyles and
 * logoHtml supply the logo rules and the img tag, whose class names must match.
 */
#include "terminal/printing/html_page.hpp"

#include "terminal/printing/receipt_settings.hpp"
#include "terminal/printing/text_format.hpp"

namespace velmora::printing {
namespace {

// Prints once the page has loaded and closes the window 100 ms later.
constexpr std::string_view kAutoPrintScript =
    "<script>window.addEventListener('load',function(){window.print();"
    "setTimeout(function(){window.close();},100);});</script>\n";

std::string px(int value) {
  return std::to_string(value) + "px";
}

std::string knownLogoSize(std::string_view logoSize) {
  // Any other value becomes normal, so the img class always names one of the four rules that
  // logoStyles writes.
  if (logoSize == "small" || logoSize == "large" || logoSize == "xlarge") {
    return std::string(logoSize);
  }
  return "normal";
}

}  // namespace

std::string logoStyles(int widthMm) {
  std::string css =
      ".shop-logo-wrap{text-align:center;}\n"
      ".shop-logo{display:inline-block;width:auto;height:auto;object-fit:contain;}\n"
      ".shop-logo-pos-top{margin:0 auto 6px;}\n"
      ".shop-logo-pos-middle{margin:6px auto;}\n"
      ".shop-logo-pos-bottom{margin:6px auto 0;}\n";
  // One rule per size, with its box taken from htmlLogoBox for this paper width.
  for (const char* size : {"small", "normal", "large", "xlarge"}) {
    const PixelBox box = htmlLogoBox(size, widthMm);
    css += ".shop-logo-size-" + std::string(size) + "{max-width:" + px(box.width) +
           ";max-height:" + px(box.height) + ";}\n";
  }
  return css;
}

std::string logoHtml(std::string_view source, std::string_view position,
                     std::string_view logoSize) {
  const std::string size = knownLogoSize(logoSize);
  return "<div class=\"shop-logo-wrap\"><img class=\"shop-logo shop-logo-pos-" +
         std::string(position) + " shop-logo-size-" + size + "\" src=\"" + escapeHtml(source) +
         "\" alt=\"logo\"></div>\n";
}

std::string renderHtmlPage(const HtmlPageFrame& frame, std::string_view body) {
  // A requested 58 gives 58mm; 57 or 0 gives 80mm.
  const std::string width = std::to_string(htmlPageWidth(frame.widthMm)) + "mm";
  std::string page;
  // The extra 2048 covers the fixed head and rules written around the body and styles.
  page.reserve(body.size() + frame.styles.size() + 2048);
  page += "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  page += escapeHtml(frame.title);
  page += "</title>\n<style>\n@page{margin:0;size:auto;}\n";
  page += "body{margin:0;padding:8px;width:" + width + ";max-width:" + width +
          ";font-family:'Courier New',monospace;font-size:" + px(frame.fontSize) +
          ";line-height:1.35;color:#000;";
  if (frame.exactColours) page += "-webkit-print-color-adjust:exact;print-color-adjust:exact;";
  page += "}\n.text-center{text-align:center;}\n.text-right{text-align:right;}\n";
  // The document's rules come after the base ones, so its own rule wins over a base rule of the
  // same specificity.
  page += frame.styles;
  page += "</style>\n</head>\n<body>\n";
  page += body;
  if (frame.autoPrintScript) page += kAutoPrintScript;
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace velmora::printing
