// Whole-text matches against POSIX extended regular expressions, for tests
// that check the shape of a generated text. The C library's matcher costs
// nothing to build, where std::regex's templates cost seconds in every file
// that uses them.
#pragma once

#include <regex.h>

#include <string>
#include <vector>

namespace evtest {

// True when the whole of `text` matches `pattern` (POSIX extended syntax).
// `groups`, when given, receives the whole match and then each parenthesised
// sub-match in order ("" for one that took no part). A pattern that does not
// compile matches nothing.
inline bool MatchesWhole(const std::string& text, const std::string& pattern,
                         std::vector<std::string>* groups = nullptr) {
  regex_t re;
  if (regcomp(&re, pattern.c_str(), REG_EXTENDED) != 0) return false;
  std::vector<regmatch_t> found(re.re_nsub + 1);
  // The leftmost match is also the longest, so a whole match starts at 0 and
  // ends at the end of the text.
  const bool whole = regexec(&re, text.c_str(), found.size(), found.data(), 0) == 0 &&
                     found[0].rm_so == 0 && static_cast<size_t>(found[0].rm_eo) == text.size();
  regfree(&re);
  if (whole && groups) {
    groups->clear();
    for (const regmatch_t& g : found)
      groups->push_back(g.rm_so < 0 ? std::string() : text.substr(g.rm_so, g.rm_eo - g.rm_so));
  }
  return whole;
}

}  // namespace evtest
