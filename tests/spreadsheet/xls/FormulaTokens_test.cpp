// Formula tokens of .xls workbooks: the sheet-reference rule for inserted and
// deleted sheets, shared formulas made cell formulas, and FORMULA records with
// their groups (SHRFMLA, ARRAY, TABLE), text results and references to
// another workbook read, written and read again.
#include "BiffStreamBuilder.h"
#include "XlsTestUtil.h"

#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"
#include "spreadsheet/xls/XLSFormulaHandler5.h"

#include <gtest/gtest.h>

namespace {

QByteArray Tokens(std::initializer_list<int> bytes) {
    QByteArray b;
    for (int v : bytes)
        Put8(b, uint8_t(v));
    return b;
}

// ptgRef3d / ptgArea3d (reference class) of a sheet reference index.
QByteArray Ref3d(int ixti, int row, int col) {
    QByteArray t;
    Put8(t, 0x3A);
    Put16(t, uint16_t(ixti));
    Put16(t, uint16_t(row));
    Put16(t, uint16_t(col | 0xC000));
    return t;
}

QByteArray Area3d(int ixti, int r1, int r2, int c1, int c2) {
    QByteArray t;
    Put8(t, 0x3B);
    for (int v : {ixti, r1, r2, c1, c2})
        Put16(t, uint16_t(v));
    return t;
}

int Word(const QByteArray& b, int at) { return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8); }

}  // namespace

TEST(FormulaTokens, SheetReferenceRule) {
    struct Case {
        int Sheet, Index, Delta, Expected;
    };
    const Case cases[] = {
        {0, 1, 1, 0},   {1, 1, 1, 2},   {3, 1, 2, 5},   // inserted before or at the sheet
        {0, 1, -1, 0},  {1, 1, -1, -1}, {2, 1, -1, 1},  // one deleted
        {2, 1, -2, -1}, {3, 1, -2, 1},                  // two deleted
    };
    for (const Case& c : cases)
        EXPECT_EQ(TXLSFormulaHandler::ShiftSheet(c.Sheet, c.Index, c.Delta), c.Expected)
            << c.Sheet << " " << c.Index << " " << c.Delta;

    // Ranges of sheets lose the deleted ones at either end; a range wholly deleted points nowhere.
    struct RangeCase {
        int First, Last, Index, Delta, NewFirst, NewLast;
    };
    const RangeCase ranges[] = {
        {0, 2, 1, 1, 0, 3},  {1, 3, 0, -1, 0, 2}, {1, 3, 3, -1, 1, 2}, {1, 2, 1, -2, 0xFFFF, 0xFFFF},
        {0, 4, 1, -2, 0, 2},
    };
    for (const RangeCase& c : ranges) {
        TXLSFormulaHandler h;
        h.Sheets.push_back({-1, c.First, c.Last});
        h.Sheets.push_back({0, c.First, c.Last});  // another workbook's sheets never move
        h.AdjustSheetRefs(c.Index, c.Delta);
        EXPECT_EQ(h.Sheets[0].First, c.NewFirst) << c.First << ":" << c.Last << " " << c.Index << " " << c.Delta;
        EXPECT_EQ(h.Sheets[0].Last, c.NewLast) << c.First << ":" << c.Last << " " << c.Index << " " << c.Delta;
        EXPECT_EQ(h.Sheets[1].First, c.First);
    }
}

// Held tokens: own sheets shift, a reference to a deleted sheet takes its
// #REF! form, kept references and names of other workbooks stay.
TEST(FormulaTokens, HeldTokensFollowTheirSheets) {
    QByteArray nameX = Tokens({0x39});
    Put16(nameX, 0x8001);
    Put32(nameX, 1);
    const QByteArray tokens = Ref3d(2, 0, 0) + Area3d(0, 0, 3, 0, 1) + Tokens({0x03}) + Ref3d(0x8000, 4, 4) +
                              Tokens({0x03}) + nameX + Tokens({0x22, 1, 0x04, 0x00}) + Tokens({0x03});
    QByteArray held = NameFormulaHeld(tokens, {});

    QByteArray inserted = held;
    ASSERT_TRUE(TXLSFormulaHandler::AdjustHeld(inserted, 1, 1));
    EXPECT_EQ(Word(inserted, 2), 3);          // sheet 2 moved behind the inserted one
    EXPECT_EQ(Word(inserted, 1 + 7 + 1), 0);  // sheet 0 stayed
    EXPECT_EQ(Word(inserted, 1 + 18 + 1 + 1), 0x8000);
    EXPECT_EQ(inserted.mid(1 + 26), held.mid(1 + 26));

    QByteArray deleted = held;
    ASSERT_TRUE(TXLSFormulaHandler::AdjustHeld(deleted, 2, -1));
    EXPECT_EQ(uint8_t(deleted[1]), 0x3C);  // #REF! of the deleted sheet
    EXPECT_EQ(uint8_t(deleted[8]), 0x3B);
    EXPECT_EQ(deleted.mid(8), held.mid(8));

    QByteArray broken = NameFormulaHeld(Tokens({0x3A, 0, 0}), {});
    EXPECT_FALSE(TXLSFormulaHandler::AdjustHeld(broken, 0, 1));
}

// A shared formula's relative references are offsets from its cell: a
// 16-bit row offset and an 8-bit column offset, absolute parts untouched.
TEST(FormulaTokens, SharedFormulaBecomesTheCellsFormula) {
    struct Case {
        QByteArray Shared;
        int Row, Col;
        QByteArray Expected;
    };
    auto ref = [](int token, int row, int colWord) {
        QByteArray t;
        Put8(t, uint8_t(token));
        Put16(t, uint16_t(row));
        Put16(t, uint16_t(colWord));
        return t;
    };
    auto area = [](int token, int r1, int r2, int c1, int c2) {
        QByteArray t;
        Put8(t, uint8_t(token));
        for (int v : {r1, r2, c1, c2})
            Put16(t, uint16_t(v));
        return t;
    };
    QByteArray ref3dRel;
    Put8(ref3dRel, 0x3A);
    Put16(ref3dRel, 1);
    Put16(ref3dRel, 0xFFFF);         // one row up
    Put16(ref3dRel, 0xC000 | 0x02);  // two columns right
    QByteArray ref3dAbs;
    Put8(ref3dAbs, 0x3A);
    Put16(ref3dAbs, 1);
    Put16(ref3dAbs, 9);
    Put16(ref3dAbs, 3);
    const Case cases[] = {
        {ref(0x2C, 0xFFFF, 0xC0FF), 5, 3, ref(0x24, 4, 0xC002)},    // A1-style: one up, one left
        {ref(0x4C, 0, 0x8000 | 7), 5, 3, ref(0x44, 5, 0x8007)},     // value class, absolute column
        {ref(0x2C, 2, 0x4000 | 0x01), 9, 0, ref(0x24, 2, 0x4001)},  // absolute row
        {area(0x2D, 0, 2, 0xC000, 0xC001), 10, 4, area(0x25, 10, 12, 0xC004, 0xC005)},
        {ref3dRel, 3, 1,
         [&] {
             QByteArray t = ref3dRel;
             t[3] = 2, t[4] = 0, t[5] = char(3), t[6] = char(0xC0);
             return t;
         }()},
        {ref3dAbs, 3, 1, ref3dAbs},
        {ref(0x2C, 0, 0xC0FF), 0, 0, ref(0x24, 0, 0xC0FF)},  // left of column A wraps to IV
    };
    for (const Case& c : cases) {
        QByteArray t = c.Shared;
        SharedTokensToCell(t, c.Row, c.Col);
        EXPECT_EQ(t.toHex(), c.Expected.toHex()) << c.Shared.toHex().toStdString();
    }
}

namespace {

// A BIFF8 stream with FORMULA records.
class TStream : public TStreamBuilder {
public:
    TStream() : TStreamBuilder(6) {}
    void BoundSheet(const QByteArray& name) { TStreamBuilder::BoundSheet(name, false); }
    // FORMULA with a number (or, with text, a text result and its STRING record after extra records).
    void Formula(int row, int col, const QByteArray& tokens, double value, const QByteArray& after = {},
                 const QString& text = QString(), bool isText = false) {
        QByteArray b;
        Put16(b, uint16_t(row));
        Put16(b, uint16_t(col));
        Put16(b, 0);
        if (isText) {
            b.append(QByteArray("\0\0\0\0\0\0\xFF\xFF", 8));
        } else {
            PutF64(b, value);
        }
        Put16(b, 0);
        Put32(b, 0);
        Put16(b, uint16_t(tokens.size()));
        Record(0x0006, b + tokens);
        if (!after.isEmpty())
            Raw(after);
        if (isText) {
            QByteArray s;
            PutString16(s, text);
            Record(0x0207, s);
        }
    }
};

QByteArray RecordBytes(uint16_t id, const QByteArray& body) {
    QByteArray b;
    Put16(b, id);
    Put16(b, uint16_t(body.size()));
    return b + body;
}

QByteArray GroupRef(int r1, int r2, int c1, int c2) {
    QByteArray b;
    Put16(b, uint16_t(r1));
    Put16(b, uint16_t(r2));
    Put8(b, uint8_t(c1));
    Put8(b, uint8_t(c2));
    return b;
}

QByteArray Pointer(int token, int row, int col) {
    QByteArray t;
    Put8(t, uint8_t(token));
    Put16(t, uint16_t(row));
    Put16(t, uint16_t(col));
    return t;
}

// A workbook of two sheets whose second holds every kind of formula cell; its
// first defined name is broken.
QByteArray FormulaWorkbook() {
    TStream s;
    s.Bof(0x0005);
    s.BoundSheet("Data");
    s.BoundSheet("Calc");
    QByteArray self;
    Put16(self, 2);
    Put16(self, 0x0401);
    s.Record(0x01AE, self);
    QByteArray other;  // another workbook with one sheet, its cached cell and an external name
    Put16(other, 1);
    PutString16(other, QStringLiteral("\x01other.xls"));
    PutString16(other, QStringLiteral("Sheet1"));
    s.Record(0x01AE, other);
    QByteArray externName;
    Put16(externName, 0);
    Put32(externName, 0);
    Put8(externName, 3);
    Put8(externName, 0);
    externName.append("Far");
    Put16(externName, 2);
    externName.append(Ref3d(0, 0, 0).mid(0, 1));  // kept as read
    s.Record(0x0023, externName);
    QByteArray xct;
    Put16(xct, 1);
    Put16(xct, 0);
    s.Record(0x0059, xct);
    QByteArray crn;
    Put8(crn, 0);
    Put8(crn, 0);
    Put16(crn, 0);
    Put8(crn, 1);
    PutF64(crn, 42);
    s.Record(0x005A, crn);
    QByteArray externs;
    Put16(externs, 4);
    for (int v : {0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1})
        Put16(externs, uint16_t(v));
    s.Record(0x0017, externs);
    auto name = [](const QByteArray& text, const QByteArray& tokens, int cce) {
        QByteArray b;
        Put16(b, 0);
        Put8(b, 0);
        Put8(b, uint8_t(text.size()));
        Put16(b, uint16_t(cce));
        Put16(b, 0);
        Put16(b, 0);
        Put32(b, 0);
        Put8(b, 0);
        return b + text + tokens;
    };
    s.Record(0x0018, name("Broken", Area3d(0, 0, 1, 0, 0), 200));  // skipped: the names after it move up
    s.Record(0x0018, name("Good", Area3d(0, 0, 1, 0, 0), 11));
    s.Record(0x000A, {});
    s.SheetStarts(0);
    s.Record(0x0203, [] {
        QByteArray b;
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, 0);
        PutF64(b, 5);
        return b;
    }());
    s.Record(0x000A, {});
    s.SheetStarts(1);
    s.Formula(0, 0, Ref3d(0, 0, 0), 5);                                               // A1 =Data!A1
    s.Formula(1, 0, Tokens({0x17, 2, 0}) + "hi", 0, {}, QStringLiteral("hi"), true);  // A2 ="hi"
    QByteArray shared = GroupRef(0, 1, 1, 1);
    Put16(shared, 0x0200);
    const QByteArray sharedTokens = Tokens({0x2C, 0, 0, 0xFF, 0xC0});  // one column left
    Put16(shared, uint16_t(sharedTokens.size()));
    shared.append(sharedTokens);
    s.Formula(0, 1, Pointer(0x01, 0, 1), 0, RecordBytes(0x04BC, shared));  // B1:B2 =A1, =A2
    s.Formula(1, 1, Pointer(0x01, 0, 1), 0, {}, QStringLiteral("hi"), true);
    QByteArray array = GroupRef(0, 1, 2, 2);
    Put16(array, 0);
    Put32(array, 0);
    const QByteArray arrayTokens = Area3d(3, 0, 1, 0xC000, 0xC000);  // Data:Calc!A1:A2
    Put16(array, uint16_t(arrayTokens.size()));
    array.append(arrayTokens);
    s.Formula(0, 2, Pointer(0x01, 0, 2), 5, RecordBytes(0x0221, array));  // C1:C2 {=Data:Calc!A1:A2}
    s.Formula(1, 2, Pointer(0x01, 0, 2), 0, {}, QString(), false);
    QByteArray table = GroupRef(0, 1, 3, 3);
    for (int v : {0x04, 5, 6, 7, 8})
        Put16(table, uint16_t(v));
    s.Formula(0, 3, Pointer(0x02, 0, 3), 1, RecordBytes(0x0236, table));  // D1:D2 data table
    s.Formula(1, 3, Pointer(0x02, 0, 3), 2);
    s.Formula(0, 4, Ref3d(2, 0, 0), 42);             // E1 =[other.xls]Sheet1!A1
    s.Formula(0, 5, Ref3d(7, 0, 0), 3);              // F1: no such reference
    s.Formula(0, 6, Tokens({0x43, 2, 0, 0, 0}), 5);  // G1 =Good
    s.Formula(0, 7, Tokens({0x43, 1, 0, 0, 0}), 5);  // H1 =Broken
    s.Record(0x000A, {});
    return s.File();
}

struct TFormulaCell {
    int Form = -1;
    QByteArray Held;
    int AnchorCol = -1, AnchorRow = -1;
    QString Ref;
    QString Text;
};

TFormulaCell FormulaCell(TXc12Manager& m, int sheet, int col, int row) {
    TXLSCellMMU& cells = m.Worksheets().GetItems(sheet)->Cells();
    TXLSCellItem item;
    TFormulaCell out;
    if (!cells.FindCell(col, row, item) || TXLSCellMMU::GetCellType(item) < xctFloatFormula)
        return out;
    cells.LoadFormula(item);
    const TXLSFormulaHelper& h = cells.FormulaHelper();
    out.Form = h.Form;
    if (h.HasPtgs())
        out.Held = QByteArray(reinterpret_cast<const char*>(h.Ptgs()), h.PtgsSize());
    out.AnchorCol = h.AnchorCol;
    out.AnchorRow = h.AnchorRow;
    if (h.HasRef)
        out.Ref = QStringLiteral("%1,%2:%3,%4").arg(h.RefCol1).arg(h.RefRow1).arg(h.RefCol2).arg(h.RefRow2);
    out.Text = h.ResultType() == xctStringFormula ? h.GetResultString() : QString();
    return out;
}

}  // namespace

TEST(FormulaTokens, FormulaCellsKeepTheirTokensThroughWriting) {
    TTestModel m;
    TBIFF5 root(*m.Manager);
    QStringList warnings;
    root.OnWarning = [&](const QString& w) { warnings << w; };
    root.ReadFromStream(FormulaWorkbook());
    ASSERT_EQ(warnings.size(), 3) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(warnings[0].contains(QLatin1String("Defined name 1"))) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[1].contains(QLatin1String("F1"))) << warnings[1].toStdString();
    EXPECT_TRUE(warnings[2].contains(QLatin1String("H1"))) << warnings[2].toStdString();
    ASSERT_EQ(root.Formulas().Books.size(), 1u);
    EXPECT_EQ(root.Formulas().Books[0].Records.size(), 3u);

    auto check = [&](TXc12Manager& model, const char* when) {
        SCOPED_TRACE(when);
        TFormulaCell a1 = FormulaCell(model, 1, 0, 0);
        EXPECT_EQ(a1.Form, xcftNormal);
        EXPECT_EQ(a1.Held.toHex(), NameFormulaHeld(Ref3d(0, 0, 0), {}).toHex());  // the model's sheet 0
        EXPECT_EQ(FormulaCell(model, 1, 0, 1).Text, QStringLiteral("hi"));
        EXPECT_EQ(FormulaCell(model, 1, 1, 0).Held.toHex(), NameFormulaHeld(Tokens({0x24, 0, 0, 0, 0xC0}), {}).toHex());
        const TFormulaCell b2 = FormulaCell(model, 1, 1, 1);
        EXPECT_EQ(b2.Held.toHex(), NameFormulaHeld(Tokens({0x24, 1, 0, 0, 0xC0}), {}).toHex());
        EXPECT_EQ(b2.Text, QStringLiteral("hi"));
        const TFormulaCell c1 = FormulaCell(model, 1, 2, 0), c2 = FormulaCell(model, 1, 2, 1);
        EXPECT_EQ(c1.Form, xcftArray);
        EXPECT_EQ(c1.Ref, QStringLiteral("2,0:2,1"));
        EXPECT_EQ(c1.Held.toHex(), NameFormulaHeld(Area3d(0x8000, 0, 1, 0xC000, 0xC000), {}).toHex());
        EXPECT_EQ(c2.Form, xcftArrayChild);
        EXPECT_EQ(c2.AnchorCol, 2);
        EXPECT_EQ(c2.AnchorRow, 0);
        const TFormulaCell d1 = FormulaCell(model, 1, 3, 0), d2 = FormulaCell(model, 1, 3, 1);
        EXPECT_EQ(d1.Form, xcftDataTable);
        EXPECT_EQ(d1.Ref, QStringLiteral("3,0:3,1"));
        EXPECT_EQ(d2.Form, xcftDataTableChild);
        EXPECT_EQ(FormulaCell(model, 1, 4, 0).Held.toHex(), NameFormulaHeld(Ref3d(0x8001, 0, 0), {}).toHex());
        EXPECT_EQ(FormulaCell(model, 1, 5, 0).Form, -1);  // kept as its value
        EXPECT_EQ(FormulaCell(model, 1, 6, 0).Held.toHex(), NameFormulaHeld(Tokens({0x43, 1, 0, 0, 0}), {}).toHex());
        EXPECT_EQ(FormulaCell(model, 1, 7, 0).Form, -1);
    };
    check(*m.Manager, "read");
    const TXLSFormulaHandler& kept = root.Formulas();
    ASSERT_EQ(kept.Sheets.size(), 2u);
    EXPECT_EQ(kept.Sheets[0].Book, -1);  // Data:Calc, a range of this workbook's sheets
    EXPECT_EQ(kept.Sheets[0].First, 0);
    EXPECT_EQ(kept.Sheets[0].Last, 1);
    EXPECT_EQ(kept.Sheets[1].Book, 0);

    const QByteArray written = root.WriteToStream();
    TTestModel again;
    TBIFF5 root2(*again.Manager);
    QStringList warnings2;
    root2.OnWarning = [&](const QString& w) { warnings2 << w; };
    root2.ReadFromStream(written);
    EXPECT_TRUE(warnings2.isEmpty()) << warnings2.join(u'\n').toStdString();
    check(*again.Manager, "written and read again");
    ASSERT_EQ(root2.Formulas().Books.size(), 1u);
    EXPECT_EQ(root2.Formulas().Books[0].SupBook, root.Formulas().Books[0].SupBook);
    EXPECT_EQ(root2.Formulas().Books[0].Records, root.Formulas().Books[0].Records);
}

// A cell of a shared formula or array whose group the sheet does not hold
// is kept as its value, with a warning naming the cell; a cell of a missing
// table the same, naming the table.
TEST(FormulaTokens, CellOfAMissingGroupIsKeptAsItsValue) {
    const struct {
        int Token;
        const char* Message;
    } cases[] = {
        {0x01, "Fixup error in shared formula at C=2,R=4 (C5): the shared formula or array at B2 is missing"},
        {0x02, "the table at B2 is missing"},
    };
    for (const auto& c : cases) {
        TStream s;
        s.Bof(0x0005);
        s.BoundSheet("Data");
        s.Record(0x000A, {});
        s.SheetStarts(0);
        s.Formula(4, 2, Pointer(c.Token, 1, 1), 42);
        s.Record(0x000A, {});
        TTestModel m;
        TBIFF5 root(*m.Manager);
        QStringList warnings;
        root.OnWarning = [&](const QString& w) { warnings << w; };
        root.ReadFromStream(s.File());
        EXPECT_EQ(warnings, QStringList{QString::fromUtf8(c.Message) +
                                        QStringLiteral("; the formula of cell C5 of sheet \"Data\" is kept as its "
                                                       "value only")});
        EXPECT_EQ(DumpModel(*m.Manager).Sheets[0].at({4, 2}).Value, NumberText(42)) << c.Message;
    }
}
