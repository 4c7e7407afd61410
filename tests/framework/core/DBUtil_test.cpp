/*
 * Checks the helpers that turn provider names, field types, column names and connection data into
 * the texts and classes the database code uses. The functions tested are called with plain values
 * and need no connection.
 */
#include <gtest/gtest.h>

#include "framework/core/UDBUtil.h"

TEST(DBUtil, ProviderNames) {
    EXPECT_EQ(ProviderDisplayName("MsSql"), "SQL Server");
    // The lookup is case-sensitive, and an unknown name comes back unchanged.
    EXPECT_EQ(ProviderDisplayName("mssql"), "mssql");
    EXPECT_EQ(ProviderDisplayName("Oracle"), "Oracle");
    EXPECT_EQ(ProviderFromAbbreviation("PG"), "Postgres");
    EXPECT_EQ(ProviderFromAbbreviation("Mdb"), "Access");
    EXPECT_EQ(ProviderFromAbbreviation("Quorlane"), "Quorlane");
    EXPECT_EQ(ProviderFromText("Microsoft SQL Server"), "MsSql");
    // When a text names both, Postgres wins over MySQL.
    EXPECT_EQ(ProviderFromText("MySQL or PostgreSQL"), "Postgres");
    EXPECT_EQ(ProviderFromText("Oracle"), "Oracle");
    EXPECT_EQ(ProviderClassName("PostgreSQL", "DBHelper"), "UPostgresDBHelper.TPostgresDBHelper");
}

TEST(DBUtil, FieldTypeClasses) {
    // Goes through the whole range of types, so a type added to just one of the classes shows up
    // here.
    for (int i = ftUnknown; i <= ftSingle; ++i) {
        const auto t = TFieldType(i);
        EXPECT_EQ(IsBlobFieldType(t), IsBinaryFieldType(t) || IsMemoFieldType(t));
    }
    EXPECT_TRUE(IsBinaryFieldType(ftOraBlob));
    EXPECT_TRUE(IsMemoFieldType(ftWideMemo));
    EXPECT_TRUE(IsDateTimeFieldType(ftTimeStampOffset));
    EXPECT_TRUE(IsNumericFieldType(ftShortint));
    // These belong to none of the three classes, even number types such as ftExtended.
    for (TFieldType t : {ftBytes, ftLongWord, ftByte, ftExtended, ftSingle, ftFMTBcd, ftString})
        EXPECT_FALSE(IsBlobFieldType(t) || IsDateTimeFieldType(t) || IsNumericFieldType(t)) << int(t);
}

TEST(DBUtil, ParamNamesAndConnectionText) {
    EXPECT_EQ(ColumnToParamName("Order Date/Time"), "p_Order_Date_0");
    // Line breaks vanish while the other special characters become underscores.
    EXPECT_EQ(ColumnToParamName("a.b-c'd\r\ne(f)"), "p_a_b_c_de_f__0");
    // The column part is cut to 26 characters, which gives 30 with the prefix and suffix.
    EXPECT_EQ(ColumnToParamName(QString(40, u'x')), "p_" + QString(26, u'x') + "_0");
    EXPECT_EQ(ConnectionDescription("sa", "db1", 1433, "sales"), "sa@db1:1433:sales");
    EXPECT_EQ(ConnectionDescription("", "db1", 0, ""), "db1");
}
