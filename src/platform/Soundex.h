// The Soundex code of names, which the person-name searches store and compare.
#pragma once

#include <string>
#include <string_view>

namespace kx {

// The four-character American Soundex code of a name: "" for "", else the
// first character upper-cased, then the digits of the following letters
// (B F P V 1; C G J K Q S X Z 2; D T 3; L 4; M N 5; R 6), each written only
// when it differs from the previous letter's (the first letter's own digit
// counts as the previous one). Vowels, Y and characters that are not letters
// separate equal digits; H and W do not. Padded with "0" to four.
std::string Soundex(std::string_view text);

}  // namespace kx
