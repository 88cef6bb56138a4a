#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace velmora::telegram {

inline constexpr std::string_view kRedactedMarker = "[REDACTÉ]";
inline constexpr std::string_view kInternalErrorMarker = "[erreur interne]";

// One redaction rule: a PCRE2 pattern compiled once (JIT when available) and applied to every
// match of a text, left to right, each match replaced. The engine runs in UTF mode with ASCII
// \d, \w and \b; patterns spell white space out with textSpaceClass() instead of \s.
class RedactionPattern {
 public:
  struct Options {
    bool caseless = false;
    std::string_view replacement = kRedactedMarker;
    // Matches shorter than this many bytes are kept as they are.
    std::size_t minMatchBytes = 0;
    // Bounds the work of one search; a search that hits it (or fails in any other way) replaces
    // the rest of the text with kRedactedMarker rather than let a secret through.
    std::uint32_t matchLimit = 10'000'000;
  };

  RedactionPattern(std::string_view pattern, Options options);
  ~RedactionPattern();
  RedactionPattern(const RedactionPattern&) = delete;
  RedactionPattern& operator=(const RedactionPattern&) = delete;

  // Invalid UTF-8 is repaired first (see repairUtf8).
  std::string apply(std::string_view text) const;
  // The rules one after the other on the repaired text: each sees the output of the one before.
  static std::string applyAll(std::string_view text,
                              std::initializer_list<const RedactionPattern*> rules);

 private:
  // Writes the text with every match replaced into `out`; false when nothing was replaced (and
  // `out` is then not the text).
  bool replaceInto(std::string_view validUtf8, std::string& out) const;

  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
  Options options_;
  std::string replacement_;  // options_.replacement may point at a temporary
};

// The members of a character class (without brackets) matching the texts' white space.
const std::string& textSpaceClass();

// The rule groups, each applied pattern by pattern in its fixed order; inputs must be valid
// UTF-8. Secrets: bot tokens, credentials after a keyword, JSON web tokens, named secret
// assignments, hexadecimal runs of 40 characters or more.
std::string redactSecrets(std::string_view text);
// Card numbers, Moroccan and other phone numbers, e-mail addresses, identity-document numbers.
std::string redactPersonalData(std::string_view text);
// Stack frames and error headers, replaced by kInternalErrorMarker.
std::string redactStackTraces(std::string_view text);
// Private IPv4 addresses, Windows paths, Unix paths under system folders.
std::string redactInfrastructure(std::string_view text);

using RedactionGroup = std::string (*)(std::string_view);

// The groups in order, round after round, until a round changes nothing. A replacement can give
// a neighbour the boundary it lacked (a key glued to an error name stands alone once the name is
// replaced), so one round is not always enough. Every changing round consumes text that is not a
// marker, so the rounds end; a text still changing after kMaxRedactionRounds is withheld whole.
inline constexpr int kMaxRedactionRounds = 16;
std::string redactUntilStable(std::string_view text, std::initializer_list<RedactionGroup> groups);

}  // namespace velmora::telegram
