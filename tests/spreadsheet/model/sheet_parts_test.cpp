// The worksheet holders through their own operations: defaults after Clear,
// index checks, lookups, and the sheet creating each holder.
#include "spreadsheet/model/Xc12DataWorksheet.h"

#include "common/src/base/UException.h"

#include <gtest/gtest.h>

// Formulas sit in fixed slots 0 to 2, and the count is the highest filled slot plus one, so
// filling slot 1 alone gives 2.
TEST(SheetParts, RuleFormulasHaveThreeSlots) {
    TXc12CfRule r;
    EXPECT_EQ(r.Type, 255);
    EXPECT_EQ(r.FormulaCount(), 0);
    r.SerFormulas(1, QStringLiteral("B1>2"));
    EXPECT_EQ(r.FormulaCount(), 2);  // the first slot stands before it, empty
    EXPECT_EQ(r.GetFormulas(0), "");
    EXPECT_EQ(r.GetFormulas(1), "B1>2");
    for (int bad : {-1, 3})
        EXPECT_THROW(r.GetFormulas(bad), Exception) << bad;
    EXPECT_THROW(r.SerFormulas(3, QStringLiteral("1")), Exception);
    // These fields are moved off their defaults first, so that the checks after Clear prove a
    // reset and not just untouched values.
    r.DxfId = 4;
    r.DataBar.Present = true;
    r.DataBar.MinLength = 0;
    r.Clear();
    EXPECT_EQ(r.FormulaCount(), 0);
    EXPECT_EQ(r.DxfId, -1);
    EXPECT_TRUE(r.AboveAverage);
    EXPECT_FALSE(r.DataBar.Present);
    EXPECT_EQ(r.DataBar.MinLength, 10);
    EXPECT_EQ(r.DataBar.Color.Kind, 4);
    EXPECT_EQ(r.IconSet.IconSet, 3);
}

// Each list: Add gives an item with its defaults, GetItems checks the index.
TEST(SheetParts, ListsAddAndCheckIndexes) {
    TXc12DataValidations dvs;
    TXc12DataValidation* v = dvs.Add();
    EXPECT_EQ(v->Type, 0);
    EXPECT_FALSE(v->HasFormula1);
    dvs.DisablePrompts = true;
    dvs.XWindow = 5;
    EXPECT_THROW(dvs.GetItems(1), Exception);
    // Clear must drop the items and also reset the list's own settings, which are kept beside
    // them.
    dvs.Clear();
    EXPECT_EQ(dvs.Count(), 0);
    EXPECT_FALSE(dvs.DisablePrompts);
    EXPECT_EQ(dvs.XWindow, -1);

    TXc12AutoFilter af;
    TXc12AutoFilterColumn* c = af.Add();
    EXPECT_TRUE(c->ShowButton);
    EXPECT_EQ(c->DynamicType, 255);
    EXPECT_THROW(af.GetItems(-1), Exception);
    af.Present = true;
    af.SortState.Present = true;
    af.Clear();
    EXPECT_EQ(af.Count(), 0);
    // Present has to fall back to false for the filter and for its nested sort state, otherwise a
    // cleared filter would still count as there.
    EXPECT_FALSE(af.Present);
    EXPECT_FALSE(af.SortState.Present);
    EXPECT_EQ(af.SortState.SortMethod, 2);

    TXc12Colors colors;
    TXc12Color red;
    MakeXc12ColorRGB(red, 0xFFFF0000U);
    colors.Add(red);
    EXPECT_TRUE(Xc12ColorEqual(colors.GetItems(0), red));
    EXPECT_THROW(colors.GetItems(1), Exception);
}

TEST(SheetParts, LookupsOfTablesCommentsAndInputCells) {
    TXc12Tables tables;
    tables.Add()->DisplayName = QStringLiteral("Scores");
    tables.Add()->DisplayName = QStringLiteral("Pairs");
    // Table names are matched without regard to case, and the result is the position in the list,
    // or -1 for an unknown name.
    EXPECT_EQ(tables.Find(QStringLiteral("pairs")), 1);
    EXPECT_EQ(tables.Find(QStringLiteral("None")), -1);
    EXPECT_EQ(tables.GetItems(0)->HeaderRowCount, 1);
    EXPECT_TRUE(tables.GetItems(0)->TotalsRowShown);

    TXc12Comments comments;
    TXc12Author* a = comments.FindOrAddAuthor(QStringLiteral("Tester"));
    // Asking for the same author again returns the same object, so the list does not grow with
    // repeated names.
    EXPECT_EQ(comments.FindOrAddAuthor(QStringLiteral("Tester")), a);
    EXPECT_EQ(a->Text(), "Tester");
    EXPECT_EQ(comments.Authors.Count(), 1);
    TXc12Comment* c = comments.Add();
    c->Col = 1;
    c->Row = 0;
    // The default anchor is worked out from the cell, so Col and Row must be set before this call.
    c->SetDefaultAnchor();
    const int anchor[8] = {2, 15, 0, 10, 4, 31, 3, 9};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c->Anchor[i], anchor[i]) << i;
    EXPECT_EQ(comments.Find(1, 0), c);
    // The arguments are column, then row; with the two swapped there is no comment at that place.
    EXPECT_EQ(comments.Find(0, 1), nullptr);

    Tx12InputCells cells;
    ASSERT_NE(cells.AddFromText(QStringLiteral("C7")), nullptr);
    // References are turned into positions counted from zero, so C7 becomes column 2 and row 6.
    EXPECT_EQ(cells.GetItems(0)->Col, 2);
    EXPECT_EQ(cells.GetItems(0)->Row, 6);
    // Text that is no cell reference gives null and must not leave a half-made entry in the list.
    EXPECT_EQ(cells.AddFromText(QStringLiteral("not a cell")), nullptr);
    EXPECT_EQ(cells.Count(), 1);

    TXc12Scenarios sc;
    sc.Add();
    sc.Current = 0;
    sc.Clear();  // current and show only
    EXPECT_EQ(sc.Current, -1);
    EXPECT_EQ(sc.Count(), 1);
}

TEST(SheetParts, NewSheetHasEveryHolder) {
    TXc12ClassFactory factory;
    TXc12DataStyleSheet styles;
    TXc12DataSST sst(styles);
    // The sheets are built from the factory, the string table and the styles, so these are
    // declared earlier and outlive them.
    TXc12DataWorksheets sheets(factory, sst, styles);
    TXc12DataWorksheet* s = sheets.Add(-1);
    EXPECT_FALSE(s->AutoFilter().Present);
    // Holders lead back to the sheet they belong to, and the comments use the workbook's style
    // sheet itself, not a copy, which is why addresses are compared.
    EXPECT_EQ(s->AutoFilter().Sheet(), s);
    EXPECT_EQ(s->ConditionalFormats().Owner, s);
    EXPECT_EQ(s->ConditionalFormats().Count(), 0);
    EXPECT_EQ(s->DataValidations().Count(), 0);
    EXPECT_EQ(s->Tables().Count(), 0);
    EXPECT_EQ(s->Comments().StyleSheet(), &styles);
    EXPECT_TRUE(s->SheetPr().OutlinePr.SummaryBelow);
    EXPECT_TRUE(s->SheetPr().PageSetupPr.AutoPageBreaks);
}
