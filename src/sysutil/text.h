// Small text helpers shared by every layer. Letter case is that of ASCII:
// names, keys and SQL words; Hangul has none.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ferrix {

std::string LowerCase(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
// True when every character is 0 to 9 (and for empty text).
bool AllDigits(std::string_view text);

// Characters of UTF-8 text: their number, and the byte length of the first
// count of them (all of the text when it has fewer).
size_t Utf8CharacterCount(std::string_view text);
size_t Utf8PrefixLength(std::string_view text, size_t count);
// The length of the sequence that the first byte of text announces, or 1
// when the bytes it needs are not all there: the step by which text that is
// not valid UTF-8 is skipped, one "?" per step. Not empty.
size_t Utf8SequenceLength(std::string_view text);

// A hash for maps keyed by std::string that are searched with a
// std::string_view (with std::equal_to<>), so that no key is copied to look.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

}  // namespace ferrix
