/*
 * Splits short texts into tokens and reads integers out of them. One scanner, ForEachToken, finds
 * the token borders and hands each token to a callback; counting, picking and argument lookup
 * differ in what the callback does and when it stops the scan. The scanner's tokens are views into
 * the caller's text, and nothing is kept between calls.
 */
#include "core/effects/TokenReader.h"

#include <climits>
#include <vector>

#include "core/Errors.h"

namespace lumivra {

namespace {

// The cast keeps bytes from 128 up out of the separators where char is signed.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) < 33; }

bool IsPunctuation(char c) {
    switch (c) {
        case '(': case ')': case '*': case '+': case ',': case '-': case '/':
        case ':': case ';': case '<': case '=': case '>': case '?':
            return true;
        default:
            return false;
    }
}

// Walks the text once, calling visit(token) for each token in order until it returns false.
template <typename F>
void ForEachToken(std::string_view text, F&& visit) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (IsSeparator(c)) {
            ++i;
            continue;
        }
        // Each branch below moves i on by at least one character, so the scan ends.
        std::size_t start = i;
        if (IsPunctuation(c)) {
            ++i;
        } else if (c == '"') {
            ++i;
            while (i < n && text[i] != '"') ++i;
            if (i < n) ++i;  // the closing quote belongs to the token
        } else {
            while (i < n && !IsSeparator(text[i]) && !IsPunctuation(text[i]) && text[i] != '"') ++i;
        }
        if (!visit(text.substr(start, i - start))) return;
    }
}

} // namespace

int TokenCount(std::string_view text) {
    int count = 0;
    ForEachToken(text, [&](std::string_view) {
        ++count;
        return true;
    });
    return count;
}

std::string Token(std::string_view text, int k) {
    std::string result;
    int index = 0;
    ForEachToken(text, [&](std::string_view t) {
        // Counted from 1, so a k of 0 or less matches nothing and the result stays empty.
        if (++index == k) {
            result = std::string(t);
            return false;
        }
        return true;
    });
    return result;
}

bool IsNumberText(std::string_view text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.')) return false;
    return true;
}

int TokenValue(std::string_view token) {
    // INT_MAX has ten digits; the length limit also keeps v well inside long long.
    if (token.empty() || token.size() > 10 || !IsNumberText(token)) return 0;
    // The integer conversion: digits only, within the 32-bit signed range.
    long long v = 0;
    for (char c : token) {
        if (c == '.') throw EConvertError("'" + std::string(token) + "' is not a valid integer value");
        v = v * 10 + (c - '0');
    }
    // Ten digits can still be too large, as in 3000000000.
    if (v > INT_MAX) throw EConvertError("'" + std::string(token) + "' is not a valid integer value");
    return int(v);
}

int Argument(std::string_view text, int k) {
    std::vector<std::string_view> tokens;
    ForEachToken(text, [&](std::string_view t) {
        tokens.push_back(t);
        return true;
    });
    const int n = int(tokens.size());
    int c = 0;
    int found = -1;
    // The count is compared before the token is looked at, so the match is the token after the
    // bracket or comma. For "resize(400,300)" and k = 2, "(" sets c to 1, "," makes it 2, and
    // "300" is found.
    for (int b = 0; b < n; ++b) {
        if (c == k) {
            found = b;
            break;
        }
        if (!tokens[b].empty() && tokens[b][0] == '(')
            c = 1;
        else if (tokens[b] == ",")
            c = c + 1;
    }
    if (found < 0) return 0;
    if (tokens[found] == "-") {
        // A minus at the very end has an empty token after it, which reads as 0.
        const std::string_view next = found + 1 < n ? tokens[found + 1] : std::string_view{};
        return -TokenValue(next);
    }
    return TokenValue(tokens[found]);
}

} // namespace lumivra
