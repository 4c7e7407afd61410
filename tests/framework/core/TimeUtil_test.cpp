#include <gtest/gtest.h>

#include "framework/core/UTimeUtil.h"

TEST(TimeUtil, ElapsedTimeTextRoundsAndCarries) {
    const struct {
        double Ms;
        const char* Short;
        const char* Long;
    } cases[] = {
        {3723456, "01:02:03", "01:02:03.456"},   {360000000, "100:00:00", "100:00:00.000"},
        {59600, "00:01:00", "00:00:59.600"},     {59999.6, "00:01:00", "00:01:00.000"},
        {3599999.7, "01:00:00", "01:00:00.000"}, {1500, "00:00:02", "00:00:01.500"},  // a half goes to the even second
        {2500, "00:00:02", "00:00:02.500"},      {0, "00:00:00", "00:00:00.000"},
        {-5, "00:00:00", "00:00:00.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ElapsedTimeText(c.Ms, false), QString(c.Short)) << c.Ms;
        EXPECT_EQ(ElapsedTimeText(c.Ms, true), QString(c.Long)) << c.Ms;
    }
}

TEST(TimeUtil, EstimateRemainingTime) {
    EXPECT_DOUBLE_EQ(EstimateRemainingTime(1000, 25, 100), 3000);
    EXPECT_DOUBLE_EQ(EstimateRemainingTime(1000, 0, 100), 0);
    EXPECT_DOUBLE_EQ(EstimateRemainingTime(1000, 5, 0), 0);
}

TEST(TimeUtil, ExpandDateMacros) {
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
    EXPECT_EQ(ExpandDateMacros("out_#YYYY##mm##Dd#_#hh##MI##ss#.csv", now), "out_20260102_030405.csv");
    EXPECT_EQ(ExpandDateMacros("plain.csv", now), "plain.csv");
    EXPECT_EQ(ExpandDateMacros("#x#.csv", now), "#x#.csv");
    EXPECT_EQ(ExpandDateMacros("").size(), 0);
    EXPECT_EQ(ExpandDateMacros("#yyyy#").size(), 4);
}
