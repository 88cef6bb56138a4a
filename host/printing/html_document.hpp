#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include <gumbo.h>

#include "host/printing/outcome.hpp"

namespace velmora::host {

// A parsed HTML document. Everything the parser allocates lives in the document's own arena and
// goes with it, so a parse stopped half-way leaves nothing behind.
class HtmlDocument {
 public:
  // Parses `html`, or fails with the reason when the parse would take longer than `budget` or
  // memory runs out.
  static Outcome<std::unique_ptr<const HtmlDocument>> parse(std::string_view html,
                                                            std::chrono::milliseconds budget);

  ~HtmlDocument();
  HtmlDocument(const HtmlDocument&) = delete;
  HtmlDocument& operator=(const HtmlDocument&) = delete;

  const GumboNode* document() const { return output_->document; }

 private:
  struct Arena;
  HtmlDocument(std::unique_ptr<Arena> arena, GumboOutput* output);

  std::unique_ptr<Arena> arena_;
  GumboOutput* output_;
};

}  // namespace velmora::host
