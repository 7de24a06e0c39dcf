/*
 * Pins down a small command-text reader by tables of input and expected output: text is cut into
 * tokens, a token is turned into an integer, and an argument is picked by index and converted.
 * Malformed words and missing arguments read as 0, but a decimal or a ten-digit overflow throws
 * EConvertError.
 */
#include <gtest/gtest.h>

#include "core/Errors.h"
#include "core/effects/TokenReader.h"

using namespace lumivra;

TEST(TokenReader, CutsTextIntoTokens) {
    struct Case { const char* text; std::vector<std::string> tokens; };
    const Case cases[] = {
        {"zoom(150)", {"zoom", "(", "150", ")"}},
        {"Radius:1", {"Radius", ":", "1"}},
        {"  12, 200 ,37 ", {"12", ",", "200", ",", "37"}},
        {"((a", {"(", "(", "a"}},
        {"say \"hello world\" x", {"say", "\"hello world\"", "x"}},
        {"\"open to the end", {"\"open to the end"}},
        {"a-b*c+d/e;f<g=h>i?j", {"a", "-", "b", "*", "c", "+", "d", "/", "e", ";", "f", "<", "g", "=", "h", ">", "i", "?", "j"}},
        {"1.5x\t\ny", {"1.5x", "y"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // A wrong count ends the whole test here, so the token loop never runs on a list of
        // another length.
        ASSERT_EQ(TokenCount(c.text), int(c.tokens.size())) << c.text;
        for (std::size_t i = 0; i < c.tokens.size(); ++i) EXPECT_EQ(Token(c.text, int(i + 1)), c.tokens[i]) << c.text;
        // Tokens are numbered from 1, and one past the last gives an empty string.
        EXPECT_EQ(Token(c.text, int(c.tokens.size() + 1)), "") << c.text;
    }
}

TEST(TokenReader, TokenValue) {
    EXPECT_EQ(TokenValue("150"), 150);
    EXPECT_EQ(TokenValue("0007"), 7);
    EXPECT_EQ(TokenValue(""), 0);
    EXPECT_EQ(TokenValue("12a"), 0);
    EXPECT_EQ(TokenValue("-5"), 0);
    EXPECT_EQ(TokenValue("12345678901"), 0);  // eleven digits
    EXPECT_EQ(TokenValue("2147483647"), 2147483647);
    EXPECT_THROW(TokenValue("1.5"), EConvertError);
    EXPECT_THROW(TokenValue("9999999999"), EConvertError);  // ten digits past the integer range
    // This block checks only the message; the EXPECT_THROW for the same text above fails if
    // nothing is thrown.
    try {
        TokenValue("1.5");
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'1.5' is not a valid integer value");
    }
}

// Where no minus sign is involved, argument k is token 2k + 1: in "resize(400,300)" argument 2 is
// token 5, 300.
TEST(TokenReader, Arguments) {
    struct Case { const char* text; int k; int value; };
    const Case cases[] = {
        {"resize(400,300)", 1, 400}, {"resize(400,300)", 2, 300}, {"resize(400,300)", 3, 0},
        {"resize(400,300)", 0, 0},  // "resize" is not a number
        {"zoom(-50)", 1, -50},       {"12,200,37", 0, 12},       {"12,200,37", 1, 200},
        {"12,200,37", 2, 37},        {"12,200,37", 3, 0},        {"Radius:1", 0, 0},
        {"-7,8", 0, -7},             {"1,-", 1, 0},              {"", 0, 0},
        {"a(1,2)(3,4)", 1, 1},  {"f(1,2)", 3, 0}, {"x,1,(5,6", 2, 0},  // "(" is itself argument 2 here
        {"255 , 0 , 0", 1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Argument(c.text, c.k), c.value) << c.text << " #" << c.k;
    // The conversion error passes through Argument instead of becoming 0.
    EXPECT_THROW(Argument("1.5,2", 0), EConvertError);
}

// Digits and dots in any arrangement pass, even none at all; signs and exponents do not.
TEST(TokenReader, IsNumberText) {
    EXPECT_TRUE(IsNumberText(""));
    EXPECT_TRUE(IsNumberText("1.5"));
    EXPECT_TRUE(IsNumberText("..."));
    EXPECT_FALSE(IsNumberText("1e5"));
    EXPECT_FALSE(IsNumberText("-1"));
}
