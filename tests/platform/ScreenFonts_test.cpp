// Text measurement without a screen: fonts made from descriptions by the
// metrics table, their digits' widths, and the rounding of the platform's MulDiv.
#include "platform/UScreenFonts.h"

#include <gtest/gtest.h>

namespace {

using namespace ScreenFonts;

TEST(ScreenFonts, MulDivRoundsHalfAwayFromZero) {
    const struct {
        int Number, Numerator, Denominator, Result;
    } cases[] = {
        {11, 96, 72, 15},       {10, 96, 72, 13}, {3, 1, 2, 2},   {-3, 1, 2, -2}, {3, -1, 2, -2},
        {5, 96, -72, -7},       {1, 1, 3, 0},     {0, 96, 72, 0}, {7, 96, 0, -1},  // no denominator
        {2000000000, 3, 2, -1},                                                    // beyond 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.Number, c.Numerator, c.Denominator), c.Result)
            << c.Number << " * " << c.Numerator << " / " << c.Denominator;
}

TEST(ScreenFonts, FacesOfTheTableAndTheirDigits) {
    const struct {
        const char* Asked;
        int Height;
        const char* Face;
        int DigitWidth;
    } cases[] = {
        {"Calibri", -15, "Calibri", 7},  // the default font, as the screen fits it
        {"Calibri", -16, "Calibri", 8},
        {"CALIBRI", -15, "Calibri", 7},
        {"Arial", -13, "Arial", 7},
        {"Liberation Sans", -13, "Liberation Sans", 7},  // made to Arial's metrics
        {"Courier New", -13, "Courier New", 8},
        {"Times New Roman", -16, "Times New Roman", 8},
        {"Arial", 13, "Arial", 7},  // a cell height, taken as the em
        {"Arial", 0, "Arial", 9},   // the default size, 16 pixels
        {"Wingdings", -15, "Arial", 8},
    };
    for (const auto& c : cases) {
        TLogFont lf;
        lf.Height = c.Height;
        lf.SetFaceName(QString::fromLatin1(c.Asked));
        const TFontHandle font = CreateFontIndirect(lf);
        ASSERT_TRUE(font) << c.Asked;
        EXPECT_EQ(font->Face(), QString::fromLatin1(c.Face)) << c.Asked;
        for (char16_t d = u'0'; d <= u'9'; ++d)
            EXPECT_EQ(font->CharWidth(QChar(d)), c.DigitWidth) << c.Asked << " " << c.Height;
    }
    // No face named: nothing is made, and the stock font stands in.
    EXPECT_FALSE(CreateFontIndirect(TLogFont()));
    EXPECT_EQ(StockSystemFont()->CharWidth(u'0'), 8);
    EXPECT_EQ(ScreenPixelsPerInch(), 96);
}

}  // namespace
