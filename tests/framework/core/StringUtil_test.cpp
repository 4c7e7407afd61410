#include <gtest/gtest.h>

#include "framework/core/UDataStructUtil.h"
#include "framework/core/UStringUtil.h"

TEST(StringUtil, SplitText) {
    QStringList list{"old"};
    SplitText(" \tx|y \r\n", "|", list);
    EXPECT_EQ(list, QStringList({"x", "y"}));
    SplitText("", "|", list);
    EXPECT_EQ(list, QStringList({""}));
    SplitText("a,b,", ",", list);
    EXPECT_EQ(list, QStringList({"a", "b", ""}));
}

TEST(StringUtil, UnquoteText) {
    const struct {
        const char* In;
        QChar Quote;
        const char* Out;
    } cases[] = {
        {"\"a\"\"b\"", u'"', "a\"b"}, {"abc", u'"', "abc"},     {"\"abc", u'"', "abc"},   {"abc\"", u'"', "abc"},
        {"\"\"", u'"', ""},           {"''", u'\'', ""},        {"\"ab\"cd", u'"', "ab"}, {"", u'"', ""},
        {"a\"b", u'"', "a\"b"},       {"'x''y'", u'\'', "x'y"}, {"\"", u'"', ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnquoteText(c.In, c.Quote), QString(c.Out)) << c.In;
}

TEST(StringUtil, SearchAndCut) {
    EXPECT_EQ(CountOccurrences("aa", "aaaa"), 2);
    EXPECT_EQ(CountOccurrences("", "aaaa"), 0);
    EXPECT_EQ(LastCharPos(u'|', "a|b|c"), 4);
    EXPECT_EQ(LastCharPos(u'|', ""), -1);
    EXPECT_EQ(TextAfterLastChar("a|b|c", u'|'), "c");
    EXPECT_EQ(TextAfterLastChar("abc", u'|'), "abc");
    EXPECT_EQ(TextAfter("abc", "|"), "");
    EXPECT_EQ(TextAfter("k=v=w", "="), "v=w");
    EXPECT_EQ(TextBefore("k=v=w", "="), "k");
    EXPECT_EQ(TextBefore("abc", "|"), "");
    EXPECT_EQ(TextBetween("x<a>y<b>", "<", ">"), "a");
    EXPECT_EQ(TextBetween("x<a", "<", ">"), "");
    EXPECT_EQ(PadLeft("7", 3, u'0'), "007");
    EXPECT_EQ(PadLeft("1234", 3, u'0'), "1234");
    EXPECT_EQ(LineBreaksToBlanks("a\r\nb\nc"), "a  b c");
    EXPECT_EQ(RightChars("abc", 2), "bc");
    EXPECT_EQ(RightChars("abc", 9), "abc");
    EXPECT_EQ(RightChars("abc", 0), "");
    EXPECT_EQ(DropRightChars("abc", 1), "ab");
    EXPECT_EQ(DropRightChars("abc", 3), "");
    EXPECT_EQ(DropTrailingChar("a/", u'/'), "a");
    EXPECT_EQ(DropTrailingChar("", u'/'), "");
    EXPECT_TRUE(IsEmailAddress("write to first.last@example.co.uk today"));
    EXPECT_FALSE(IsEmailAddress("no address@here"));
}

TEST(DataStructUtil, NextNumberedNameAndTrailingBlanks) {
    const QString name30 = QString(26, u'n') + "_007";
    EXPECT_EQ(NextNumberedName(name30, 30, 4), QString(26, u'n') + "_008");
    EXPECT_EQ(NextNumberedName("short", 30, 4), "short_001");
    EXPECT_EQ(NextNumberedName(QString(30, u'x'), 30, 4), QString(26, u'x') + "_001");
    QStringList header{"a", "", "b", " ", ""};
    RemoveTrailingBlankItems(header);
    EXPECT_EQ(header, QStringList({"a", "", "b"}));
}
