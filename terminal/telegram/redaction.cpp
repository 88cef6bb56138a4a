#include "terminal/telegram/redaction.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <stdexcept>

#include "terminal/telegram/utf8_text.hpp"

namespace velmora::telegram {
namespace {

// The patterns are written in the common syntax, where \s is the full set of text spaces and a
// dot stops only at line breaks; PCRE2 reads both more narrowly, so they are spelled out here.
std::string toEngineSyntax(std::string_view pattern) {
  const std::string& spaces = textSpaceClass();
  std::string out;
  bool inClass = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      const char next = pattern[++i];
      if (next == 's') {
        out += inClass ? spaces : "[" + spaces + "]";
      } else if (next == 'S' && !inClass) {
        out += "[^" + spaces + "]";
      } else if (next == 'S') {
        throw std::logic_error("\\S inside a character class");
      } else {
        out += c;
        out += next;
      }
    } else if (c == '[' && !inClass) {
      inClass = true;
      out += c;
    } else if (c == ']' && inClass) {
      inClass = false;
      out += c;
    } else if (c == '.' && !inClass) {
      out += "[^\\n\\r\\x{2028}\\x{2029}]";
    } else {
      out += c;
    }
  }
  return out;
}

// Match data, limits and JIT stack belong to one thread; the compiled patterns are shared.
struct ThreadMatchState {
  pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
  pcre2_match_context* context = pcre2_match_context_create(nullptr);
  pcre2_jit_stack* jitStack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);

  ThreadMatchState() {
    if (context != nullptr && jitStack != nullptr) {
      pcre2_jit_stack_assign(context, nullptr, jitStack);
    }
  }
  ~ThreadMatchState() {
    pcre2_jit_stack_free(jitStack);
    pcre2_match_context_free(context);
    pcre2_match_data_free(data);
  }
  ThreadMatchState(const ThreadMatchState&) = delete;
  ThreadMatchState& operator=(const ThreadMatchState&) = delete;
  bool usable() const { return data != nullptr && context != nullptr; }
};

ThreadMatchState& threadState() {
  thread_local ThreadMatchState state;
  return state;
}

}  // namespace

std::string RedactionPattern::applyAll(std::string_view text,
                                       std::initializer_list<const RedactionPattern*> rules) {
  std::string current = isValidUtf8(text) ? std::string(text) : repairUtf8(text);
  // Two buffers passed back and forth: a long text is not copied again for every rule.
  std::string scratch;
  for (const RedactionPattern* rule : rules) {
    if (rule->replaceInto(current, scratch)) current.swap(scratch);
  }
  return current;
}

struct RedactionPattern::Compiled {
  pcre2_code* code = nullptr;
  ~Compiled() { pcre2_code_free(code); }
};

RedactionPattern::RedactionPattern(std::string_view pattern, Options options)
    : compiled_(std::make_unique<Compiled>()),
      options_(options),
      replacement_(options.replacement) {
  const std::string engine = toEngineSyntax(pattern);
  int error = 0;
  PCRE2_SIZE offset = 0;
  std::uint32_t flags = PCRE2_UTF;
  if (options.caseless) flags |= PCRE2_CASELESS;
  compiled_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(engine.data()), engine.size(), flags,
                                  &error, &offset, nullptr);
  if (compiled_->code == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    throw std::logic_error("redaction pattern does not compile at " + std::to_string(offset) +
                           ": " + reinterpret_cast<const char*>(message));
  }
  // Without JIT (an unsupported processor) the interpreter gives the same answers, only slower.
  pcre2_jit_compile(compiled_->code, PCRE2_JIT_COMPLETE);
}

RedactionPattern::~RedactionPattern() = default;

std::string RedactionPattern::apply(std::string_view text) const {
  return RedactionPattern::applyAll(text, {this});
}

bool RedactionPattern::replaceInto(std::string_view text, std::string& out) const {
  out.clear();
  ThreadMatchState& state = threadState();
  if (!state.usable()) {
    out.assign(kRedactedMarker);
    return true;
  }
  pcre2_set_match_limit(state.context, options_.matchLimit);
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  bool changed = false;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const int rc = pcre2_match(compiled_->code, subject, text.size(), pos, PCRE2_NO_UTF_CHECK,
                               state.data, state.context);
    if (rc == PCRE2_ERROR_NOMATCH) {
      if (pos == 0) return false;  // nothing matched: the text stays as it is, uncopied
      break;
    }
    if (rc < 0) {
      // Match limit, JIT stack or memory: what could not be searched is not sent.
      out.append(kRedactedMarker);
      return true;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(state.data);
    const std::size_t start = ovector[0];
    const std::size_t end = ovector[1];
    out.append(text.substr(pos, start - pos));
    if (end - start >= options_.minMatchBytes) {
      out.append(replacement_);
      changed = true;
    } else {
      out.append(text.substr(start, end - start));
    }
    if (end > start) {
      pos = end;
      continue;
    }
    // An empty match: keep one whole character and search on after it.
    if (start >= text.size()) {
      pos = text.size();
      break;
    }
    std::size_t next = start;
    nextCodePoint(text, next);
    out.append(text.substr(start, next - start));
    pos = next;
  }
  if (pos < text.size()) out.append(text.substr(pos));
  return changed;
}

const std::string& textSpaceClass() {
  static const std::string members = [] {
    std::string s;
    for (const char32_t c : textSpaces()) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\x{%x}", static_cast<unsigned>(c));
      s += buf;
    }
    return s;
  }();
  return members;
}

std::string redactSecrets(std::string_view text) {
  using P = RedactionPattern;
  static const P botToken(R"(\d{8,12}:[A-Za-z0-9_-]{35,})", {});
  static const P keywordCredential(
      R"((?:bearer\s+|token[=:\s]+|api[_-]?key[=:\s]+|authorization[=:\s]+)[A-Za-z0-9\-_.~+/=]{16,})",
      {.caseless = true});
  // (*SKIP): when a token fails after its first run, no later start inside that run can succeed,
  // so the search resumes after the run instead of rescanning it (linear time on hostile runs).
  static const P webToken(R"(ey[A-Za-z0-9_-]{10,}+(*SKIP)\.[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{10,})",
                          {});
  static const P namedSecret(
      R"re((?:"?(?:password|passwd|secret|private_key|client_secret|access_token|refresh_token)"?\s*[:=]\s*)"?[^",\s]{4,}"?)re",
      {.caseless = true});
  // Runs of 32 to 39 characters are identifiers and stay; 40 and more are keys or hashes.
  static const P longHex(R"(\b[0-9a-f]{32,}\b)", {.caseless = true, .minMatchBytes = 40});
  return RedactionPattern::applyAll(
      text, {&botToken, &keywordCredential, &webToken, &namedSecret, &longHex});
}

std::string redactPersonalData(std::string_view text) {
  using P = RedactionPattern;
  static const P card(R"(\b(?:\d[ -]?){13,18}\d\b)", {});
  static const P moroccanPhone(R"((?:\+212|00212|0)[ -]?(?:5|6|7)\d{8}\b)", {});
  static const P anyPhone(R"(\+?\d{1,3}[\s.-]?\(?\d{2,4}\)?[\s.-]?\d{3,4}[\s.-]?\d{3,4})", {});
  // (*SKIP) as for web tokens: every start inside one local-part run ends at the same "@".
  static const P email(R"([A-Za-z0-9._%+-]++(*SKIP)@[A-Za-z0-9.-]+\.[A-Za-z]{2,})", {});
  static const P identityDocument(R"(\b[A-Z]{1,2}\d{5,8}\b)", {});
  return RedactionPattern::applyAll(text,
                                    {&card, &moroccanPhone, &anyPhone, &email, &identityDocument});
}

std::string redactStackTraces(std::string_view text) {
  static const RedactionPattern stack(
      R"((?:at\s+\S+\s+\(\S+:\d+:\d+\)|Error:\s+.{0,200}|Uncaught\s+\w+Error))",
      {.caseless = true, .replacement = kInternalErrorMarker});
  return RedactionPattern::applyAll(text, {&stack});
}

std::string redactInfrastructure(std::string_view text) {
  using P = RedactionPattern;
  static const P privateIpv4(
      R"(\b(?:10(?:\.\d{1,3}){3}|172\.(?:1[6-9]|2\d|3[01])(?:\.\d{1,3}){2}|192\.168(?:\.\d{1,3}){2})\b)",
      {});
  static const P windowsPath(R"([A-Za-z]:\\(?:[^\\/:*?"<>|\r\n]+\\)*[^\\/:*?"<>|\r\n]*)", {});
  static const P unixPath(R"(\/(?:home|Users|var|etc|tmp|srv|opt)\/[^\s"'<>]{3,})", {});
  return RedactionPattern::applyAll(text, {&privateIpv4, &windowsPath, &unixPath});
}

std::string redactUntilStable(std::string_view text, std::initializer_list<RedactionGroup> groups) {
  std::string current = isValidUtf8(text) ? std::string(text) : repairUtf8(text);
  for (int round = 0; round < kMaxRedactionRounds; ++round) {
    std::string next = current;
    for (const RedactionGroup group : groups) next = group(next);
    if (next == current) return next;
    current = std::move(next);
  }
  return std::string(kRedactedMarker);
}

}  // namespace velmora::telegram
