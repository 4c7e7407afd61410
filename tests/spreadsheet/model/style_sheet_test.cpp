/*
 * Checks the style records of a workbook and the use counts that tie them to cells and strings. A
 * style sheet starts with default records; cell formats point at its fonts and number formats, and
 * cells name cell formats by position. Storing, changing or deleting a cell moves the count of its
 * format and of the parts behind it, and a rich string holds its fonts in the same way.
 * BeforeWrite then drops records by these counts, so it belongs after the last change to the
 * cells. Further tests cover equality, clearing, and how a font is turned into a platform font and
 * measured.
 */
#include "spreadsheet/model/XLSCellMMU.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(StyleRecords, DefaultsAndBuiltInNumberFormats) {
    TXc12DataStyleSheet s;
    ASSERT_EQ(s.Fonts().Count(), 1);
    EXPECT_EQ(s.Fonts().GetItems(0)->GetName(), QStringLiteral("Calibri"));
    EXPECT_EQ(s.Fonts().GetItems(0)->GetSize(), 11);
    EXPECT_EQ(s.Fonts().GetItems(0)->GetColor().Kind, 3);
    ASSERT_EQ(s.Fills().Count(), 2);
    EXPECT_EQ(s.Fills().GetItems(1)->GetPatternType(), efpGray125);
    EXPECT_EQ(s.Borders().Count(), 1);
    // The ids 0 to 49 each have a slot, so that an id is also a position. An id without a built-in
    // code, such as 5, holds a record with an empty code instead of being left out.
    ASSERT_EQ(s.NumFmts().Count(), 50);
    const struct {
        int Id;
        const char* Code;
    } builtIn[] = {{0, ""},         {14, "m/d/yy"},   {15, "d-mmm-y"}, {17, "mmm-yy"},
                   {21, "h:mm:ss"}, {48, "##0.0E+0"}, {49, "@"},       {5, ""}};
    for (const auto& b : builtIn)
        EXPECT_EQ(s.NumFmts().GetItems(b.Id)->GetFormatCode(), QString::fromLatin1(b.Code)) << b.Id;
    TXc12XF* xf = s.XFs().GetItems(0);
    EXPECT_EQ(xf->GetFont(), s.Fonts().GetItems(0));
    EXPECT_EQ(xf->GetNumberFormat(), s.NumFmts().GetItems(0));
    EXPECT_EQ(xf->GetAlignment().GetVertAlignment(), 2);
    EXPECT_EQ(xf->GetProtection(), 1);
    EXPECT_EQ(s.StyleXFs().GetItems(0)->GetBorder(), s.Borders().GetItems(0));
    // Style names are matched without regard to case, so this finds the existing style and adds
    // none.
    EXPECT_EQ(s.CellStyles().FindOrAdd(QStringLiteral("NORMAL")), s.CellStyles().GetItems(0));
    EXPECT_EQ(s.CellStyles().Count(), 1);
}

TEST(StyleRecords, NumberFormatIdsAndCustomCodes) {
    TXc12NumberFormats f;
    // Setting id 164 grows the list from 50 to 165 records. The gap, such as id 100, is filled
    // with records that do not count as custom.
    f.SetFormatAt(QStringLiteral("0.000"), 164);
    EXPECT_EQ(f.Count(), 165);
    EXPECT_FALSE(f.GetItems(100)->IsCustom());
    EXPECT_TRUE(f.GetItems(164)->IsCustom());
    // Giving a built-in id another code marks the record as custom and as redefined, while its
    // untouched neighbours stay built-in.
    f.SetFormatAt(QStringLiteral("0.0"), 2);
    EXPECT_TRUE(f.GetItems(2)->IsCustom());
    EXPECT_TRUE(f.GetItems(2)->Redefined());
    EXPECT_FALSE(f.GetItems(15)->IsCustom());
    EXPECT_THROW(f.SetFormatAt(QStringLiteral("0"), -1), Exception);
}

// A style sheet cleared after a workbook's formats were read and used has the
// number formats of a new one: the built-ins as made, nothing past them.
TEST(StyleRecords, ClearedStyleSheetHasTheNewNumberFormats) {
    struct Case {
        const char* Name;
        std::function<void(TXc12NumberFormats&)> Use;
    };
    const std::vector<Case> cases = {
        {"untouched", [](TXc12NumberFormats&) {}},
        {"redefined built-in", [](TXc12NumberFormats& f) { f.SetFormatAt(QStringLiteral("0.0"), 2); }},
        {"custom past the built-ins",
         [](TXc12NumberFormats& f) {
             // Changes more than codes: it lengthens the list, raises two use counts and takes a
             // kept flag away. Clear has to undo each of these, which the loop below checks record
             // by record against a fresh sheet.
             f.SetFormatAt(QStringLiteral("0.000"), 164)->IncUseCount();
             f.GetItems(14)->IncUseCount();
             f.GetItems(3)->SetKept(false);
         }},
        {"one removed", [](TXc12NumberFormats& f) { f.RemoveAt(7); }},
    };
    TXc12DataStyleSheet fresh;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        TXc12DataStyleSheet s;
        k.Use(s.NumFmts());
        s.Clear();
        ASSERT_EQ(s.NumFmts().Count(), fresh.NumFmts().Count());
        for (int i = 0; i < s.NumFmts().Count(); ++i) {
            const TXc12NumberFormat* a = s.NumFmts().GetItems(i);
            const TXc12NumberFormat* b = fresh.NumFmts().GetItems(i);
            EXPECT_EQ(a->GetFormatCode(), b->GetFormatCode()) << i;
            EXPECT_EQ(a->Index, i);
            EXPECT_EQ(a->UseCount(), b->UseCount()) << i;
            EXPECT_EQ(a->Kept(), b->Kept()) << i;
            EXPECT_EQ(a->Redefined(), b->Redefined()) << i;
            EXPECT_EQ(a->Owner(), &s.NumFmts()) << i;
        }
        // The default cell format must point at the record now at position 0, not at one the list
        // held before it was cleared.
        EXPECT_EQ(s.XFs().GetItems(0)->GetNumberFormat(), s.NumFmts().GetItems(0));
    }
}

TEST(StyleRecords, LockedCountFontsAndFills) {
    TXc12Fonts fonts;
    fonts.Add();
    fonts.Add()->SetKept(true);
    // Of the default font and the two added ones, just the one marked as kept is counted.
    EXPECT_EQ(fonts.GetLockedCount(), 1);
    TXc12Font a, b;
    a.SetName(QStringLiteral("Arial"));
    b.SetName(QStringLiteral("ARIAL"));
    a.SetSize(11);
    b.SetSize(11);
    EXPECT_TRUE(a.Equal(b));
    b.SetSize(11.0000001);
    EXPECT_FALSE(a.Equal(b));
    TXc12Font* bold = fonts.GetCommentFont(true);
    EXPECT_EQ(fonts.GetCommentFont(true), bold);
    EXPECT_NE(fonts.GetCommentFont(false), bold);
    // The three fonts from above and one comment font each for bold and plain; the repeated
    // request for bold added none.
    EXPECT_EQ(fonts.Count(), 5);

    TXc12Fill pattern, gradient;
    gradient.SetIsGradient(true);
    gradient.GetGradientFill()->GetStops().AddStop(TXc12Color(), 0.5);
    gradient.GetGradientFill()->SetDegree(90);
    EXPECT_FALSE(gradient.Equal(pattern));
    pattern.Assign(gradient);
    ASSERT_TRUE(pattern.GetIsGradient());
    EXPECT_EQ(pattern.GetGradientFill()->EdgeFlags(), 15);
    EXPECT_EQ(pattern.GetGradientFill()->GetDegree(), 90);
}

// The widest digit and the pixel height of the default font, measured at the
// screen's 96 pixels per inch from whole points: every font of its own width.
TEST(StyleRecords, DigitWidthOfTheDefaultFont) {
    const struct {
        const char* Face;
        double Size;
        int DigitWidth, PixelHeight;
    } cases[] = {
        {"Calibri", 11, 7, -15},
        {"Calibri", 11.5, 7, -15},  // whole points first
        {"Arial", 10, 7, -13},
        {"arial", 20, 15, -27},
        {"Courier New", 10, 8, -13},
        {"Times New Roman", 12, 8, -16},
        {"Verdana", 10, 8, -13},
        {"Consolas", 11, 8, -15},
        {"No Such Face", 11, 8, -15},  // drawn in the default face, Arial
        {"", 11, 8, -15},              // no face: the stock system font
    };
    // Each case changes the default font in place, as that is the one measured. The pixel height
    // is points times 96 / 72, rounded and negated: 10 points give 13.33 and so -13, 20 give 26.67
    // and so -27. 11.5 points count as 11, since 12 would give -16.
    for (const auto& k : cases) {
        TXc12Fonts fonts;
        TXc12Font* font = fonts.GetDefault();
        font->SetName(QString::fromLatin1(k.Face));
        font->SetSize(k.Size);
        EXPECT_EQ(fonts.MaxDigitWidth(), k.DigitWidth) << k.Face << " " << k.Size;
        EXPECT_EQ(fonts.PixelHeight(), k.PixelHeight) << k.Face << " " << k.Size;
    }
    // A font other than the first is not measured.
    TXc12Fonts fonts;
    fonts.Add()->SetSize(40);
    EXPECT_EQ(fonts.MaxDigitWidth(), 7);
}

// The platform description of a font, and its platform font made once.
TEST(StyleRecords, PlatformFontOfAFont) {
    TXc12Font font;
    font.SetName(QStringLiteral("A face name of forty characters, or more"));
    font.SetSize(10.125);  // 202.5 twips: halves to the even neighbour
    font.SetStyle(xfsBold | xfsItalic | xfsStrikeOut);
    font.SetUnderline(xulDouble);
    font.SetCharset(204);
    TXc12Color red;
    MakeXc12ColorRGB(red, 0xFFFF0000);
    font.SetColor(red);
    ScreenFonts::TLogFont lf;
    uint32_t color = 0;
    font.ToLogFont(lf, color);
    // The platform record has room for 32 characters with the closing zero, so the name is cut to
    // its first 31.
    EXPECT_EQ(lf.GetFaceName(), QStringLiteral("A face name of forty characters"));
    EXPECT_EQ(lf.FaceName[31], 0);
    EXPECT_EQ(lf.Height, 202);
    EXPECT_EQ(lf.Weight, 700);
    EXPECT_EQ(lf.Italic, 1);
    EXPECT_EQ(lf.StrikeOut, 1);
    EXPECT_EQ(lf.Underline, 0);  // only a single underline
    EXPECT_EQ(lf.CharSet, 204);
    EXPECT_EQ(color, red.Value);
    font.SetUnderline(xulSingle);
    font.ToLogFont(lf, color);
    EXPECT_EQ(lf.Underline, 1);

    // Made once at a resolution, in whole points; a setter of the look makes it anew.
    const ScreenFonts::TFontHandle at96 = font.GetHandle(96);
    // Here the height is in pixels and negative, unlike the 202 twips of ToLogFont: 10.125 points
    // become 10, and 10 * 96 / 72 is 13.33.
    EXPECT_EQ(font.LogFont().Height, -13);
    EXPECT_EQ(font.LogFont().OutPrecision, ScreenFonts::OutTrueTypeOnly);
    EXPECT_EQ(at96->Face(), QStringLiteral("Arial"));
    // The resolution matters just when the platform font is made. While one is held, a request for
    // 300 gives the font made at 96.
    EXPECT_EQ(font.GetHandle(300), at96);
    font.SetName(QStringLiteral("Courier New"));
    const ScreenFonts::TFontHandle courier = font.GetHandle(144);
    EXPECT_NE(courier, at96);
    EXPECT_EQ(courier->Face(), QStringLiteral("Courier New"));
    // Changing the name dropped the held font, so this one was made at 144: 10 * 144 / 72 = 20.
    EXPECT_EQ(font.LogFont().Height, -20);
    font.Clear();  // keeps the platform font
    EXPECT_EQ(font.GetHandle(96), courier);
    font.FreeHandle();
    font.SetName(QStringLiteral("Arial"));
    font.SetSize(10.125);
    EXPECT_EQ(font.GetHandle(0)->Em(), 202);  // no resolution: the height stays in twips
}

TEST(StyleRecords, DifferentialFormatPartsAreMadeOnce) {
    TXc12DXF dxf;
    dxf.CreateFont();
    EXPECT_THROW(dxf.CreateFont(), Exception);
    dxf.CreateFill();
    EXPECT_THROW(dxf.CreateFill(), Exception);
}

TEST(StyleRecords, CellFormatEquality) {
    TXc12DataStyleSheet s;
    TXc12XF* a = s.XFs().Add();
    TXc12XF* b = s.XFs().Add();
    a->Assign(*s.XFs().GetItems(0));
    b->Assign(*s.XFs().GetItems(0));
    a->SetApply(3);
    EXPECT_TRUE(a->Equal(*b));
    a->SetStyleXF(s.StyleXFs().GetItems(0));
    EXPECT_TRUE(a->Equal(*b));
    // A cell format from the XFs list is not taken as a style format. The call leaves null, so the
    // style format set before is gone as well.
    a->SetStyleXF(a);
    EXPECT_EQ(a->GetStyleXF(), nullptr);
}

// The XF editor keeps the use counts of cell formats and their parts right
// over storing, changing and deleting cells.
TEST(XFEditor, UseCountsOverSetChangeAndDelete) {
    TXc12DataStyleSheet styles;
    // The string table and the cell store are built on the style sheet, so it is declared first
    // and destroyed last.
    TXc12DataSST sst(styles);
    TXLSCellMMU cells(0, sst, styles);
    TXc12Font* bold = styles.Fonts().Add();
    bold->SetName(QStringLiteral("Arial"));
    bold->SetStyle(xfsBold);
    TXc12XF* xf1 = styles.XFs().Add();
    xf1->Assign(*styles.XFs().GetItems(0));
    xf1->SetFont(bold);
    TXc12XF* xf2 = styles.XFs().Add();
    xf2->Assign(*styles.XFs().GetItems(0));
    xf2->SetNumberFormat(styles.NumFmts().GetItems(14));
    auto uses = [&](int xf) { return styles.XFs().GetItems(xf)->UseCount(); };

    cells.StoreFloat(0, 0, 1, 1.5);  // new row: default use + xf1
    cells.StoreString(1, 0, 1, QStringLiteral("x"));
    cells.SetBoolean(2, 0, 0, true);
    // Format 0 is used by the row and the boolean, format 1 by the number and the string. The font
    // is counted once per cell that uses it through its format, hence 2 and not 1.
    EXPECT_EQ(uses(0), 2);
    EXPECT_EQ(uses(1), 2);
    EXPECT_EQ(bold->UseCount(), 2);

    cells.SetCellXF(0, 0, cells.FindCellRecord(0, 0), 2);  // change 1 -> 2 in place
    EXPECT_EQ(uses(1), 1);
    EXPECT_EQ(uses(2), 1);
    EXPECT_EQ(styles.NumFmts().GetItems(14)->UseCount(), 1);
    cells.SetCellXF(2, 0, cells.FindCellRecord(2, 0), 1);  // 0 -> 1: stored again
    EXPECT_EQ(uses(0), 1);
    EXPECT_EQ(uses(1), 2);
    cells.SetFloat(1, 0, 3, 0);  // keeps the string's style
    EXPECT_EQ(uses(1), 2);
    EXPECT_TRUE(TXLSCellMMU::GetBoolean(cells.FindCellRecord(2, 0)));

    cells.DeleteCell(1, 0);
    cells.DeleteCell(2, 0);
    EXPECT_EQ(uses(1), 0);
    EXPECT_EQ(bold->UseCount(), 0);
    cells.DeleteCell(0, 0);
    EXPECT_EQ(uses(2), 0);
    EXPECT_EQ(uses(0), 1);  // the row itself
    TXLSCellItem item;
    EXPECT_FALSE(cells.FindCell(0, 0, item));

    // Before a write: unused records go; cell formats keep their positions.
    TXc12XF* xf3 = styles.XFs().Add();
    xf3->Assign(*styles.XFs().GetItems(0));
    cells.StoreFloat(0, 1, 3, 2);
    styles.BeforeWrite();
    // Cells name formats by position, so the unused formats 1 and 2 leave null slots behind and
    // format 3 stays where it is. Code that walks this list must expect null.
    ASSERT_EQ(styles.XFs().Count(), 4);
    EXPECT_EQ(styles.XFs().GetItems(1), nullptr);
    EXPECT_EQ(styles.XFs().GetItems(2), nullptr);
    EXPECT_EQ(styles.XFs().GetItems(3), xf3);
    EXPECT_EQ(bold->UseCount(), 0);
    EXPECT_EQ(styles.Fonts().Count(), 2);  // unused, but the last font of a list stays
}

TEST(XFEditor, PurgeKeepsTheLastFontAndRenumbers) {
    TXc12DataStyleSheet s;
    TXc12Font* unused = s.Fonts().Add();
    TXc12Font* used = s.Fonts().Add();
    used->IncUseCount();
    TXc12Font* last = s.Fonts().Add();
    (void)unused;
    s.BeforeWrite();
    // Fonts are closed up instead: the unused font at 1 goes, used moves from 2 to 1, and last
    // moves from 3 to 2 and stays although nothing uses it.
    ASSERT_EQ(s.Fonts().Count(), 3);
    EXPECT_EQ(used->Index, 1);
    EXPECT_EQ(last->Index, 2);
    TXc12XF* tail = s.XFs().Add();
    (void)tail;
    s.BeforeWrite();
    // An unused format at the end has no used position after it to protect, so its slot goes too.
    EXPECT_EQ(s.XFs().Count(), 1);
}

TEST(XFEditor, FontRunsOfRichStrings) {
    TXc12DataStyleSheet styles;
    TXc12DataSST sst(styles);
    TXc12Font* f = styles.Fonts().Add();
    f->SetName(QStringLiteral("Courier"));
    TXc12Font probe;
    probe.Assign(*f);
    // FindFont raises the use count of the font it gives, and that use passes to the string made
    // from these runs. The second run has no font.
    TXc12FontRun runs[2] = {{0, styles.XFEditor().FindFont(probe)}, {3, nullptr}};
    EXPECT_EQ(f->UseCount(), 1);
    const int pos = sst.AddRichString(QStringLiteral("abcdef"), runs, 2);
    EXPECT_EQ(TXc12DataSST::GetFormatRunCount(sst.GetItems(pos)), 2);
    EXPECT_EQ(TXc12DataSST::GetFormatRuns(sst.GetItems(pos))[0].Font, f);
    sst.AddRef(pos);
    sst.Release(pos);
    // Releasing the last reference to the string gave up the use of its font, and the font left
    // the list with it. From here on f is not used again.
    EXPECT_EQ(styles.Fonts().Count(), 1);
    TXc12Font missing;
    missing.SetName(QStringLiteral("Nope"));
    try {
        styles.XFEditor().FindFont(missing);
        // Without this line a lookup that threw nothing would let the test pass.
        ADD_FAILURE() << "a font the style sheet lacks was found";
    } catch (const Exception& e) {
        // The message names the font it looked for.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Can not find font: "))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Font: Nope 0"))) << e.what();
        EXPECT_FALSE(e.Message().contains(u'\n')) << e.what();
    }
    EXPECT_EQ(styles.Fonts().Count(), 1);
}

}  // namespace
