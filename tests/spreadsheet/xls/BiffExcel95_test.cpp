// Excel 5.0/95 workbooks written in their own form: the stream "Book", the
// version-5 BOF, 8-bit texts, cell formats of 16 bytes, no shared strings;
// read back with the same cells and formats; what the form can not hold refused.
#include "BiffStreamBuilder.h"
#include "XlsTestUtil.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF5.h"

#include <gtest/gtest.h>

namespace {

// The records of the stream "Book" of a written file.
std::vector<TRecordRead> BookRecords(const QByteArray& file, bool& hasWorkbook) {
    TCompoundFile f;
    f.LoadFromBytes(file);
    // Set even when there is no "Book" stream, in which case the returned list is empty.
    hasWorkbook = f.Root().Find(QStringLiteral("Workbook")) != nullptr;
    const TCompoundEntry* e = f.Root().Find(QStringLiteral("Book"));
    std::vector<TRecordRead> out;
    if (!e)
        return out;
    const QByteArray& d = e->Data;
    // A record is a 16-bit id, a 16-bit body length and the body, so one with 8 bytes of body
    // moves p on by 12. The condition guarantees that the four head bytes can be read.
    for (qsizetype p = 0; p + 4 <= d.size();) {
        const int id = Word16(d, int(p)), len = Word16(d, int(p) + 2);
        // A zero id with a zero length is taken as the padding after the last record.
        if (id == 0 && len == 0)
            break;
        out.push_back({uint16_t(id), d.mid(p + 4, len)});
        p += 4 + len;
    }
    return out;
}

// A workbook of two sheets: numbers, Latin texts, a boolean, an error, a date and a bold font.
void Fill95(TTestModel& t) {
    TXc12DataWorksheet* a = t.AddSheet(QStringLiteral("Zahlen"));
    // The Store and Set calls take the column first, then the row and the format index: (3, 0,
    // date, ...) is cell D1.
    TXLSCellMMU& c = a->Cells();
    const int date = t.FormatXF(QStringLiteral("yyyy-mm-dd"));
    TXc12DataStyleSheet& ss = t.Manager->StyleSheet();
    TXc12Font* bold = ss.Fonts().Add();
    bold->SetName(QStringLiteral("Arial"));
    bold->SetSize(12);
    bold->SetStyle(1);
    TXc12XF* boldXF = ss.XFs().Add();
    boldXF->SetFont(bold);
    // Fill, border and number format are the first entries of the style sheet, so the font is what
    // sets this format apart.
    boldXF->SetFill(ss.Fills().GetItems(0));
    boldXF->SetBorder(ss.Borders().GetItems(0));
    boldXF->SetNumberFormat(ss.NumFmts().GetItems(0));
    ss.XFEditor().UseXF(boldXF);
    c.StoreFloat(0, 0, 0, 1);
    c.StoreFloat(1, 0, 0, 2.5);
    c.StoreFloat(2, 0, 0, 1e-300);
    c.StoreFloat(3, 0, date, 45351);
    c.StoreString(0, 1, boldXF->Index, QStringLiteral("Grüße, Æble"));
    c.StoreString(1, 1, 0, QString(5000, QLatin1Char('x')));  // on in CONTINUE records
    c.SetBoolean(0, 2, 0, true);
    c.SetError(1, 2, 0, errDiv0);
    c.StoreFloat(0, 16383, 0, 7);  // the last row of an Excel 5.0/95 sheet
    t.AddSheet(QStringLiteral("Leer"))->Cells().StoreString(0, 0, 0, QStringLiteral("ü"));
}

}  // namespace

TEST(BiffExcel95, WrittenInItsOwnFormAndReadBack) {
    TTestModel t;
    Fill95(t);
    TBIFF5 root(*t.Manager);
    root.SetVersion(5);
    t.Manager->Workbook().UserName = QStringLiteral("Jürgen");
    const QByteArray file = root.WriteToStream();
    // Starts as true, so the check below passes only if BookRecords really looked and found no
    // "Workbook" stream.
    bool hasWorkbook = true;
    const std::vector<TRecordRead> records = BookRecords(file, hasWorkbook);
    EXPECT_FALSE(hasWorkbook);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].Id, 0x0809);
    // Little-endian words: version 0x0500, type 0x0005 for the workbook globals, then build 0x0DBB
    // and year 0x07CE, which is 1998.
    EXPECT_EQ(records[0].Body.toHex(), QByteArray("00050500bb0dce07"));
    std::map<int, int> count;
    for (const TRecordRead& r : records) {
        ++count[r.Id];
        if (r.Id == 0x005C) {
            EXPECT_EQ(r.Body.size(), 112);
            // A length byte of 6, then one byte per character; 0xFC is the ü of the Latin code
            // page. The rest of the 112 bytes is not compared.
            EXPECT_EQ(r.Body.left(7), QByteArray("\x06J\xFCrgen", 7));
        } else if (r.Id == 0x00E0) {
            EXPECT_EQ(r.Body.size(), 16);
        } else if (r.Id == 0x0085) {
            // The name follows six bytes of offset and flags. Its length byte, 6 or 4, tells which
            // of the two sheets the record belongs to.
            EXPECT_EQ(r.Body.mid(6), uint8_t(r.Body[6]) == 6 ? QByteArray("\x06Zahlen") : QByteArray("\x04Leer"));
        } else if (r.Id == 0x0204 && Word16(r.Body, 0) == 1 && Word16(r.Body, 2) == 0) {
            // Row 1, column 0 is the bold text. After row, column and format come the 16-bit
            // length 11 and 11 characters, 13 bytes in all. The size is given because the length
            // holds a zero byte, and the literal is split so that the letters e and b are not read
            // as further hex digits.
            EXPECT_EQ(r.Body.mid(6), QByteArray("\x0B\0Gr\xFC\xDF"
                                                "e, \xC6"
                                                "ble",
                                                13));
        }
    }
    // One for the globals and one for each of the two sheets.
    EXPECT_EQ(count[0x0809], 3);
    // Two texts on the first sheet and one on the second; the long text counts once, as its
    // continuation has another record id.
    EXPECT_EQ(count[0x0204], 3);
    for (const int biff8Only : {0x00FC, 0x00FF, 0x00FD, 0x013D, 0x0161, 0x01AF})
        EXPECT_EQ(count[biff8Only], 0) << biff8Only;

    TTestModel back;
    TBIFF5 again(*back.Manager);
    again.ReadFromStream(file);
    EXPECT_EQ(again.Version(), 5);
    const TDump a = DumpModel(*t.Manager), b = DumpModel(*back.Manager);
    EXPECT_EQ(a.Names, b.Names);
    EXPECT_EQ(a.Sheets, b.Sheets);
    // The dump is keyed by row and then column, the reverse of the Store calls, so this is the
    // date stored with (3, 0).
    EXPECT_EQ(b.Sheets[0].at({0, 3}).Format, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(back.Manager->Workbook().UserName, QStringLiteral("Jürgen"));
    TXLSCellMMU& cells = back.Manager->Worksheets().GetItems(0)->Cells();
    TXLSCellItem item;
    ASSERT_TRUE(cells.FindCell(0, 1, item));
    const TXc12XF* xf = back.Manager->StyleSheet().XFs().GetItems(TXLSCellMMU::GetXFIndex(item));
    ASSERT_TRUE(xf && xf->GetFont());
    // Bit 0 is the bold flag that Fill95 set with SetStyle(1).
    EXPECT_TRUE(xf->GetFont()->GetStyle() & 1);
    EXPECT_EQ(xf->GetFont()->GetSize(), 12);
}

TEST(BiffExcel95, WhatTheFormCanNotHoldIsRefusedNamingIt) {
    const struct {
        const char* Name;
        std::function<void(TTestModel&, TBIFF5&)> Change;
        const char* Message;
    } cases[] = {
        {"a text beyond the code page",
         [](TTestModel& t, TBIFF5&) {
             // Column 2, row 4, which the message has to name as C5.
             t.Manager->Worksheets().GetItems(1)->Cells().StoreString(2, 4, 0, QStringLiteral("中文"));
         },
         "The text of cell C5 of sheet \"Leer\" holds the character \"中\" (U+4E2D)"},
        {"a character beyond the BMP, named whole",
         [](TTestModel& t, TBIFF5&) {
             // In UTF-16 this character is the pair D83D DE00; the message must show one code
             // point, not half of the pair.
             t.Manager->Worksheets().GetItems(1)->Cells().StoreString(0, 5, 0, QStringLiteral("a\U0001F600"));
         },
         "The text of cell A6 of sheet \"Leer\" holds the character \"\U0001F600\" (U+1F600)"},
        {"row 16,385",
         [](TTestModel& t, TBIFF5&) { t.Manager->Worksheets().GetItems(0)->Cells().StoreFloat(0, 16384, 0, 1); },
         "Row 16385 of sheet \"Zahlen\" lies beyond the 16,384 rows"},
        {"a sheet name beyond the code page",
         [](TTestModel& t, TBIFF5& r) {
             // The name is changed in the model and in the writer's own sheet, since the sheets
             // were already synchronised when the change runs.
             t.Manager->Worksheets().GetItems(1)->Name = QStringLiteral("Лист");
             r.GetSheet(1).AssignName(QStringLiteral("Лист"));
         },
         "The name of sheet \"Лист\" holds the character \"Л\" (U+041B)"},
        {"a password", [](TTestModel&, TBIFF5& r) { r.Password = QStringLiteral("secret"); },
         "An Excel 5.0/95 workbook is not written with a password"},
    };
    for (const auto& c : cases) {
        TTestModel t;
        Fill95(t);
        TBIFF5 root(*t.Manager);
        root.SetVersion(5);
        // Comes before the change because the sheet name case reaches for GetSheet(1) of the root.
        root.SyncSheets();
        c.Change(t, root);
        try {
            root.WriteToStream();
            // Reached only when nothing was thrown; the failure is recorded and the remaining
            // cases still run.
            ADD_FAILURE() << c.Name << ": written";
        } catch (const Exception& e) {
            // The table holds fragments, so the wording around them may change without breaking
            // the test.
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Message)))
                << c.Name << ": " << e.Message().toStdString();
        }
    }
}

TEST(BiffExcel95, RecordsTheModelDoesNotHoldAreWrittenBackInPlace) {
    // An Excel 5.0/95 sheet with a note, a chart object and its embedded chart after its cells.
    TStreamBuilder s(5);
    s.Bof(0x0005);
    s.BoundSheet("Sheet1", false);
    s.Record(0x000A, {});
    s.SheetStarts(0);
    s.Number(0, 0, 1);
    const QByteArray note = QByteArray::fromHex("0000000004006e6f7465");  // A1: "note"
    s.Record(0x001C, note);
    const QByteArray obj = QByteArray::fromHex("01000000050001000000");
    s.Record(0x005D, obj);
    s.Bof(0x0020);
    const QByteArray units = QByteArray::fromHex("0000");
    s.Record(0x1001, units);
    // The first end record closes the embedded chart, the second the sheet around it.
    s.Record(0x000A, {});
    s.Record(0x000A, {});

    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.ReadFromStream(s.File());
    ASSERT_EQ(root.Version(), 5);
    // Adding a sheet after reading means the kept records have to come through the writing of a
    // changed workbook.
    m.AddSheet(QStringLiteral("Added"))->Cells().StoreFloat(0, 0, 0, 2);
    bool hasWorkbook = true;
    std::vector<uint16_t> ids;
    std::vector<QByteArray> bodies;
    for (const TRecordRead& r : BookRecords(root.WriteToStream(), hasWorkbook)) {
        ids.push_back(r.Id);
        bodies.push_back(r.Body);
    }
    const auto at = std::find(ids.begin(), ids.end(), uint16_t(0x001C));
    ASSERT_NE(at, ids.end());
    const size_t i = size_t(at - ids.begin());
    // Guards the indexes up to i + 4 used below.
    ASSERT_LT(i + 4, ids.size());
    EXPECT_EQ(bodies[i], note);
    EXPECT_EQ(ids[i + 1], 0x005D);
    EXPECT_EQ(bodies[i + 1], obj);
    // The chart must follow its object directly, with its own start, content and end in the order
    // read.
    EXPECT_EQ(ids[i + 2], 0x0809);
    EXPECT_EQ(ids[i + 3], 0x1001);
    EXPECT_EQ(ids[i + 4], 0x000A);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), uint16_t(0x0809)), 4);  // globals, two sheets, the chart
}
