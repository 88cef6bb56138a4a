#include "host/printing/html_document.hpp"

#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <string>

namespace velmora::host {

// Blocks are chained through a header in front of each, so that freeing one is O(1) and the
// whole arena can be released at once, whether the parse finished or not.
struct HtmlDocument::Arena {
  struct alignas(std::max_align_t) Header {
    Header* prev;
    Header* next;
  };

  Header ring{&ring, &ring};
  std::chrono::steady_clock::time_point deadline;
  std::jmp_buf escape;
  bool out_of_time = false;

  ~Arena() {
    Header* h = ring.next;
    while (h != &ring) {
      Header* next = h->next;
      std::free(h);
      h = next;
    }
  }

  // The parser's allocator. It never returns null: out of time or memory, it leaves the parse
  // through `escape` (the parser is C code, so no destructor is skipped on the way).
  static void* allocate(void* userdata, std::size_t size) {
    auto* arena = static_cast<Arena*>(userdata);
    if (std::chrono::steady_clock::now() > arena->deadline) {
      arena->out_of_time = true;
      std::longjmp(arena->escape, 1);
    }
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (!h) {
      arena->out_of_time = false;
      std::longjmp(arena->escape, 1);
    }
    h->prev = &arena->ring;
    h->next = arena->ring.next;
    arena->ring.next->prev = h;
    arena->ring.next = h;
    return h + 1;
  }

  static void release(void* userdata, void* block) {
    if (!block) return;
    Header* h = static_cast<Header*>(block) - 1;
    h->prev->next = h->next;
    h->next->prev = h->prev;
    std::free(h);
  }
};

namespace {

// Kept apart from anything with a destructor: setjmp's frame must hold no such object.
GumboOutput* parse_or_escape(const GumboOptions* options, std::jmp_buf& escape, const char* data,
                             std::size_t size) {
  if (setjmp(escape) != 0) return nullptr;
  return gumbo_parse_with_options(options, data, size);
}

}  // namespace

HtmlDocument::HtmlDocument(std::unique_ptr<Arena> arena, GumboOutput* output)
    : arena_(std::move(arena)), output_(output) {}

// Nothing to hand back to the parser: the arena frees every block it gave out.
HtmlDocument::~HtmlDocument() = default;

Outcome<std::unique_ptr<const HtmlDocument>> HtmlDocument::parse(std::string_view html,
                                                                 std::chrono::milliseconds budget) {
  auto arena = std::make_unique<Arena>();
  arena->deadline = std::chrono::steady_clock::now() + budget;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &Arena::allocate;
  options.deallocator = &Arena::release;
  options.userdata = arena.get();
  options.max_errors = 0;  // parse errors are of no use here; don't spend memory on them
  GumboOutput* output = parse_or_escape(&options, arena->escape, html.data(), html.size());
  if (!output) {
    return Outcome<std::unique_ptr<const HtmlDocument>>::failure(
        arena->out_of_time ? "parsing took longer than " + std::to_string(budget.count()) + " ms"
                           : std::string("out of memory"));
  }
  return Outcome<std::unique_ptr<const HtmlDocument>>::success(
      std::unique_ptr<const HtmlDocument>(new HtmlDocument(std::move(arena), output)));
}

}  // namespace velmora::host
