#pragma once
// The small reader that cuts short texts into tokens and reads integers from them: filter
// parameter descriptions ("Radius:1"), the colour selector's fields ("12,200,37") and
// stored batch actions ("resize(400,300)").
//
// Separators (codes below 33) are skipped; each of ( ) * + , - / : ; < = > ? is a token of
// its own; a run of other characters is one token; a double quote starts a string token
// running to and including the next double quote (or the end of the text).
#include <string>
#include <string_view>

namespace lumivra {

int TokenCount(std::string_view text);
// The k-th token (1-based); empty when there are fewer than k tokens.
std::string Token(std::string_view text, int k);
// 0 for an empty token, one longer than 10 characters, or one with a character other than
// digits and "."; otherwise the token as a decimal integer. A token that passes that test
// but is not an integer (such as "1.5", or a number past the integer range) throws
// EConvertError.
int TokenValue(std::string_view token);
// The k-th argument (k from 0): argument 0 is the first token; "(" restarts the count at 1
// and every "," adds one; a "-" token negates the number after it; missing arguments are 0.
int Argument(std::string_view text, int k);
// True when every character is a digit or "." (true for an empty text).
bool IsNumberText(std::string_view text);

} // namespace lumivra
