// The style-record index finds what a scan of the list with Equal finds: the
// first equal record, also where Equal is looser than identical fields.
#include "spreadsheet/model/Xc12StyleIndex.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// The reference the index is measured against. It walks up from position 0, so the lowest position
// wins among equal records, and it steps over null slots, which a list of cell formats can have
// once records were emptied. Equal is called on the list's record with the probe as its argument,
// and null means no match.
template <class T>
T* ScanFind(const TXLSStyleObjectList<T>& list, const T& probe) {
    for (int i = 0; i < list.Count(); ++i)
        if (T* item = list.GetItems(i); item && item->Equal(probe))
            return item;
    return nullptr;
}

TXc12Color Theme(int index, double tint) {
    TXc12Color c;
    MakeXc12ColorTheme(c, index, tint);
    return c;
}

TXc12Color Rgb(uint32_t argb) {
    TXc12Color c;
    MakeXc12ColorRGB(c, argb);
    return c;
}

// Sets name, size, colour and style alone and leaves the other properties as they were, so a probe
// and a list record made by it differ just where their arguments do.
void SetFont(TXc12Font& f, const char* name, double size, const TXc12Color& color, uint8_t style = 0) {
    f.SetName(QString::fromLatin1(name));
    f.SetSize(size);
    f.SetColor(color);
    f.SetStyle(style);
}

// A list filled past its defaults, a probe, and the position of the first
// record equal to the probe (-1 for none).
template <class List, class Record>
struct LookupCase {
    const char* Name;
    std::function<void(List&)> Fill;
    std::function<void(Record&)> Probe;
    int Expected;
};

// Runs each case on a list and an index of its own. The answer is compared twice: with the scan by
// pointer, which proves that it is a record of the list and not an equal copy, and with the
// position written down in the case, which still catches a change to Equal that would lead index
// and scan to the same wrong record.
template <class List, class Record>
void ExpectIndexFindsTheScansRecord(const std::vector<LookupCase<List, Record>>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        List list;
        c.Fill(list);
        Record probe;
        c.Probe(probe);
        TXc12StyleIndex<Record> index(list);
        Record* found = index.Find(probe);
        EXPECT_EQ(found, ScanFind<Record>(list, probe));
        EXPECT_EQ(found ? found->Index : -1, c.Expected);
    }
}

using FontCase = LookupCase<TXc12Fonts, TXc12Font>;  // filled after the default font

TEST(StyleIndex, FontLookupGivesTheScansFont) {
    const std::vector<FontCase> cases = {
        {"duplicates: the first of them",
         [](TXc12Fonts& l) {
             // The default font holds position 0, so these three equal fonts stand at 1 to 3 and
             // the lookup has to give 1.
             for (int i = 0; i < 3; ++i)
                 SetFont(*l.Add(), "Arial", 10, Rgb(0xFFFF0000));
         },
         [](TXc12Font& p) { SetFont(p, "Arial", 10, Rgb(0xFFFF0000)); }, 1},
        {"names differing in case are equal",
         [](TXc12Fonts& l) {
             // Georgia goes to 1, ARIAL to 2 and Arial to 3. The probe "arial" equals the last
             // two, and the lower position, 2, is expected.
             SetFont(*l.Add(), "Georgia", 10, Rgb(0));
             SetFont(*l.Add(), "ARIAL", 10, Rgb(0));
             SetFont(*l.Add(), "Arial", 10, Rgb(0));
         },
         [](TXc12Font& p) { SetFont(p, "arial", 10, Rgb(0)); }, 2},
        {"a name with a non-ASCII letter in another case",
         [](TXc12Fonts& l) { l.Add()->SetName(QStringLiteral("Ærial")); },
         [](TXc12Font& p) { p.SetName(QStringLiteral("æRIAL")); }, 1},
        {"sizes compare exactly",
         [](TXc12Fonts& l) {
             // The near miss comes first on purpose: 11.0000001 at position 1 must be passed over
             // and the exact 11 at position 2 found.
             SetFont(*l.Add(), "Arial", 11.0000001, Rgb(0));
             SetFont(*l.Add(), "Arial", 11, Rgb(0));
         },
         [](TXc12Font& p) { SetFont(p, "Arial", 11, Rgb(0)); }, 2},
        {"size 0 and -0 are equal", [](TXc12Fonts& l) { SetFont(*l.Add(), "Arial", 0.0, Rgb(0)); },
         [](TXc12Font& p) { SetFont(p, "Arial", -0.0, Rgb(0)); }, 1},
        {"theme tints within 0.0001 that round apart",
         [](TXc12Fonts& l) {
             // The tint 0.6 at position 1 is far off. At position 2, 0.50004 differs from the
             // probe's 0.50006 by 0.00002 and so is equal, yet rounded to four decimals they
             // become 0.5000 and 0.5001. An index that looked under the rounded tint alone would
             // miss it.
             SetFont(*l.Add(), "Arial", 10, Theme(4, 0.6));
             SetFont(*l.Add(), "Arial", 10, Theme(4, 0.50004));
         },
         [](TXc12Font& p) { SetFont(p, "Arial", 10, Theme(4, 0.50006)); }, 2},
        {"theme tints 0.0002 apart differ", [](TXc12Fonts& l) { SetFont(*l.Add(), "Arial", 10, Theme(4, 0.5)); },
         [](TXc12Font& p) { SetFont(p, "Arial", 10, Theme(4, 0.5002)); }, -1},
        {"indexed colours compare by index, not the cached value",
         [](TXc12Fonts& l) {
             // The list's colour gets another cached value than the probe's, while both keep index
             // 10, so a key made from Value would part two equal fonts.
             TXc12Color c;
             MakeXc12ColorIndexed(c, 10);
             c.Value = 0x123456;
             SetFont(*l.Add(), "Arial", 10, c);
         },
         [](TXc12Font& p) {
             TXc12Color c;
             MakeXc12ColorIndexed(c, 10);
             SetFont(p, "Arial", 10, c);
         },
         1},
        {"another style is another font", [](TXc12Fonts& l) { SetFont(*l.Add(), "Arial", 10, Rgb(0), xfsBold); },
         [](TXc12Font& p) { SetFont(p, "Arial", 10, Rgb(0), xfsItalic); }, -1},
        {"the default font", [](TXc12Fonts&) {}, [](TXc12Font& p) { p.Assign(*TXc12Fonts().GetDefault()); }, 0},
    };
    ExpectIndexFindsTheScansRecord(cases);
}

// Random lists over few values, so that many records are equal or nearly:
// every probe finds the scan's record, also after records are appended while
// the index is in use and after the list lost records.
TEST(StyleIndex, RandomFontListsMatchTheScan) {
    std::mt19937 random(77);
    const char* names[] = {"Arial", "ARIAL", "arial", "Calibri", "Tahoma"};
    const double sizes[] = {11, 11.0000001, 0.0, -0.0, 10};
    // With a margin of 0.0001 equality does not carry over from one pair to the next: 0.49995
    // equals 0.5 and 0.5 equals 0.50006, but 0.49995 and 0.50006 are 0.00011 apart. Which record
    // comes first therefore matters.
    const double tints[] = {0.5, 0.50004, 0.50006, 0.49995, -0.25};
    auto randomFont = [&](TXc12Font& f) {
        const int colour = int(random() % 3);
        // C++ leaves the order of evaluating these arguments open, so one seed can give different
        // fonts under different compilers. That is why the test compares with the scan and not
        // with fixed positions.
        SetFont(f, names[random() % 5], sizes[random() % 5],
                colour == 0 ? Theme(int(random() % 2), tints[random() % 5]) : Rgb(uint32_t(random() % 2)),
                uint8_t(random() % 2));
        f.SetScheme(uint8_t(random() % 2));
    };
    for (int round = 0; round < 20; ++round) {
        TXc12Fonts fonts;
        for (int i = 0; i < 30; ++i)
            randomFont(*fonts.Add());
        TXc12StyleIndex<TXc12Font> index(fonts);
        for (int probeNo = 0; probeNo < 200; ++probeNo) {
            TXc12Font probe;
            randomFont(probe);
            ASSERT_EQ(index.Find(probe), ScanFind<TXc12Font>(fonts, probe)) << round << ' ' << probeNo;
            // Probes 0, 10, 20 and so on each append a font after their lookup, so the index must
            // take in records it was not built with.
            if (probeNo % 10 == 0)
                randomFont(*fonts.Add());
            // By now the 31 fonts of the start have become 47. Removing position 3 moves the later
            // fonts down by one, and the remaining 44 probes show whether the index still gives
            // the first equal record.
            if (probeNo == 155)
                fonts.RemoveAt(3);
        }
    }
}

using FillCase = LookupCase<TXc12Fills, TXc12Fill>;  // filled after the two defaults

// The gradient flag is set before the gradient part is dereferenced. The second stop is fixed,
// white at position 1, so callers vary just the degree and the first stop.
void Gradient(TXc12Fill& f, double degree, double position, const TXc12Color& color) {
    f.SetIsGradient(true);
    TXc12GradientFill& g = *f.GetGradientFill();
    g.SetDegree(degree);
    g.GetStops().AddStop(color, position);
    g.GetStops().AddStop(Rgb(0xFFFFFFFF), 1);
}

TEST(StyleIndex, FillLookupGivesTheScansFill) {
    const std::vector<FillCase> cases = {
        {"a gradient never equals a pattern fill", [](TXc12Fills& l) { Gradient(*l.Add(), 90, 0, Rgb(0xFF000000)); },
         [](TXc12Fill& p) { p.SetPatternType(efpNone); }, 0},
        {"gradients equal within their margins",
         [](TXc12Fills& l) {
             // After the two defaults the 45 degree gradient stands at 2 and the 90 degree one at
             // 3. The probe is off by 0.0000005 in degree and in position, which still counts as
             // equal.
             Gradient(*l.Add(), 45, 0, Rgb(0xFF000000));
             Gradient(*l.Add(), 90, 0, Rgb(0xFF000000));
         },
         [](TXc12Fill& p) { Gradient(p, 90.0000005, 0.0000005, Rgb(0xFF000000)); }, 3},
        {"gradient stops with theme tints that round apart",
         [](TXc12Fills& l) { Gradient(*l.Add(), 90, 0, Theme(5, 0.40004)); },
         [](TXc12Fill& p) { Gradient(p, 90, 0, Theme(5, 0.40006)); }, 2},
        {"an empty gradient is no pattern fill", [](TXc12Fills&) {}, [](TXc12Fill& p) { p.SetIsGradient(true); }, -1},
        {"the pattern fill with the same colours, not the gradient",
         [](TXc12Fills& l) {
             // The gradient stands at 2, the solid fill at 3 and its copy at 4. The same red
             // occurs in the gradient, so the fill's kind has to be part of the comparison for 3
             // to come out.
             Gradient(*l.Add(), 0, 0, Rgb(0xFFFF0000));
             l.Add()->SetPatternType(efpSolid);
             l.GetItems(3)->SetFgColor(Rgb(0xFFFF0000));
             l.Add()->Assign(*l.GetItems(3));
         },
         [](TXc12Fill& p) {
             p.SetPatternType(efpSolid);
             p.SetFgColor(Rgb(0xFFFF0000));
         },
         3},
        {"a gradient with another stop count", [](TXc12Fills& l) { Gradient(*l.Add(), 0, 0, Rgb(0xFFFF0000)); },
         [](TXc12Fill& p) {
             Gradient(p, 0, 0, Rgb(0xFFFF0000));
             p.GetGradientFill()->GetStops().AddStop(Rgb(0), 0.5);
         },
         -1},
    };
    ExpectIndexFindsTheScansRecord(cases);
}

// Cell formats compare their parts by value and a style format only when
// both have one; borders and number formats compare field by field.
TEST(StyleIndex, CellFormatsBordersAndNumberFormats) {
    TXc12DataStyleSheet s;
    // A second font that differs from the default just in the case of its name. Formats pointing
    // at either font are equal, because fonts are compared by value and not by pointer.
    TXc12Font* twin = s.Fonts().Add();
    twin->Assign(*s.Fonts().GetDefault());
    twin->SetName(QStringLiteral("CALIBRI"));
    TXc12XF* other = s.XFs().Add();
    other->Assign(*s.XFs().GetDefault());
    other->GetAlignment().SetHorizAlignment(2);
    TXc12XF* twinXF = s.XFs().Add();
    twinXF->Assign(*s.XFs().GetDefault());
    twinXF->SetFont(twin);
    twinXF->SetStyleXF(s.StyleXFs().GetDefault());
    TXc12XF probe;
    probe.Assign(*s.XFs().GetDefault());
    probe.SetFont(twin);
    probe.SetApply(0x3F);
    TXc12StyleIndex<TXc12XF> xfs(s.XFs());
    EXPECT_EQ(xfs.Find(probe), s.XFs().GetDefault());
    // With the default format emptied, the same index must move on to the next equal record:
    // position 1 differs in alignment, so twinXF at position 2 is the answer.
    s.XFs().Empty(0);
    EXPECT_EQ(xfs.Find(probe), twinXF);
    EXPECT_EQ(xfs.Find(probe), ScanFind<TXc12XF>(s.XFs(), probe));

    TXc12Borders borders;
    TXc12Border* thin = borders.Add();
    thin->GetLine(TXc12Border::Left).Style = cbsThin;
    thin->GetLine(TXc12Border::Left).Color = Theme(1, 0.25004);
    TXc12Border border;
    border.GetLine(TXc12Border::Left).Style = cbsThin;
    border.GetLine(TXc12Border::Left).Color = Theme(1, 0.25006);
    TXc12StyleIndex<TXc12Border> borderIndex(borders);
    EXPECT_EQ(borderIndex.Find(border), thin);
    border.SetOptions(1);
    EXPECT_EQ(borderIndex.Find(border), nullptr);

    TXc12NumberFormats formats;
    TXc12NumberFormat code;
    code.SetFormatCode(QStringLiteral("m/d/yy"));
    TXc12StyleIndex<TXc12NumberFormat> formatIndex(formats);
    EXPECT_EQ(formatIndex.Find(code), formats.GetItems(14));
    // Unlike font names, format codes compare with case, so the upper-case code finds nothing.
    code.SetFormatCode(QStringLiteral("M/D/YY"));
    EXPECT_EQ(formatIndex.Find(code), nullptr);
}

// While a pass holds the font list, Find and the comment fonts go through its
// index; records appended meanwhile are found, and at the end Find scans again.
TEST(StyleIndex, FontLookupPassServesFindWhileItLasts) {
    TXc12DataStyleSheet s;
    TXc12Fonts& fonts = s.Fonts();
    {
        const TXc12FontLookupPass pass(fonts);
        ASSERT_NE(fonts.LookupIndex(), nullptr);
        TXc12Font* bold = fonts.GetCommentFont(true);
        EXPECT_EQ(fonts.GetCommentFont(true), bold);
        EXPECT_NE(fonts.GetCommentFont(false), bold);
        EXPECT_EQ(fonts.Count(), 3);
        TXc12Font probe;
        probe.Assign(*bold);
        probe.SetName(QStringLiteral("TAHOMA"));
        EXPECT_EQ(s.XFEditor().FindFont(probe), bold);
        EXPECT_EQ(bold->UseCount(), 1);
        {
            // Passes nest: when the inner one ends, the outer still holds the list. The font added
            // here equals bold but stands later, at position 3, so it must not take bold's place
            // as the answer.
            const TXc12FontLookupPass inner(fonts);
            EXPECT_NE(fonts.LookupIndex(), nullptr);
            fonts.Add()->Assign(probe);
            EXPECT_EQ(fonts.Find(probe), bold);
        }
        EXPECT_EQ(fonts.Find(*fonts.GetItems(3)), bold);
        probe.SetSize(9);
        EXPECT_THROW(s.XFEditor().FindFont(probe), Exception);
    }
    EXPECT_EQ(fonts.LookupIndex(), nullptr);
}

}  // namespace
