// Record streams built by hand for record forms the reader meets in files of
// other producers: texts that go on in CONTINUE records whose pieces differ
// in character width, records of ids the reader does not know (also ids with
// bit 15 set, as a placeholder's), and the ROW records of a sheet.
#include "BiffStreamBuilder.h"
#include "XlsTestUtil.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <gtest/gtest.h>

namespace {

// A sheet "Data" around the records that fill builds.
template <typename Fill>
QByteArray OneSheet(Fill fill) {
    TStreamBuilder s(6);
    s.Bof(0x0005);
    s.BoundSheet("Data", false);
    s.Record(0x000A, {});
    s.SheetStarts(0);
    fill(s);
    s.Record(0x000A, {});
    return s.File();
}

QByteArray CellHead(int row, int col) {
    QByteArray b;
    Put16(b, uint16_t(row));
    Put16(b, uint16_t(col));
    Put16(b, 0);
    return b;
}

// The characters of text in one width: 8-bit (Latin-1) or UTF-16.
QByteArray Chars(const QString& text, bool wide) {
    QByteArray b;
    for (const QChar c : text) {
        if (wide)
            Put16(b, c.unicode());
        else
            b.append(char(c.unicode()));
    }
    return b;
}

// A record whose text (count, option byte, characters) is cut after head
// characters; the rest goes on in a CONTINUE record of its own width.
void PutSplitText(TStreamBuilder& s, uint16_t id, const QByteArray& before, const QString& text, int head,
                  bool firstWide, bool restWide) {
    QByteArray b = before;
    Put16(b, uint16_t(text.size()));
    Put8(b, firstWide ? 1 : 0);
    b.append(Chars(text.left(head), firstWide));
    s.Record(id, b);
    QByteArray rest;
    Put8(rest, restWide ? 1 : 0);
    rest.append(Chars(text.mid(head), restWide));
    s.Record(0x003C, rest);
}

// A formula cell whose text result follows in a STRING record.
void PutTextFormula(TStreamBuilder& s, int row) {
    QByteArray f = CellHead(row, 0);
    const char result[8] = {0, 0, 0, 0, 0, 0, char(0xFF), char(0xFF)};
    f.append(result, 8);
    Put16(f, 0);
    Put32(f, 0);
    Put16(f, 3);  // tokens: the string "" (ptgStr)
    Put8(f, 0x17);
    Put8(f, 0);
    Put8(f, 0);
    s.Record(0x0006, f);
}

}  // namespace

// Each piece of a continued text says whether its characters are 8 or 16 bits
// wide; the reader reads each piece in its own width, in cells and in the
// text results of formulas.
TEST(BiffRecordForms, ContinuedTextsOfMixedWidthReadWhole) {
    struct Case {
        bool FirstWide, RestWide;
    };
    for (const Case k : {Case{false, true}, Case{true, false}, Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(k.FirstWide ? "16" : "8") + "-bit, then " + (k.RestWide ? "16" : "8") + "-bit");
        const QString head = (k.FirstWide ? QStringLiteral("\u03A9") : QStringLiteral("a")) + QString(999, u'x');
        const QString text =
            head + QString(2000, u'y') + (k.RestWide ? QStringLiteral("\u20AC") : QStringLiteral("\u00FC")) + u'z';
        const QByteArray file = OneSheet([&](TStreamBuilder& s) {
            PutSplitText(s, 0x0204, CellHead(0, 0), text, 1000, k.FirstWide, k.RestWide);
            PutTextFormula(s, 1);
            PutSplitText(s, 0x0207, QByteArray(), text, 1000, k.FirstWide, k.RestWide);
        });
        TTestModel m;
        TBIFF5 root(*m.Manager);
        root.ReadFromStream(file);
        const TDump d = DumpModel(*m.Manager);
        ASSERT_EQ(d.Sheets.size(), 1u);
        EXPECT_EQ(d.Sheets[0].at({0, 0}).Value, text);
        EXPECT_EQ(d.Sheets[0].at({1, 0}).Value, text);
    }
}

// A record the reader does not know, whatever its id, is passed over and
// written back as read: LibreOffice writes a record 0xFFFF of no length after
// a conditional format, and a record may have a placeholder's id. Only a
// length past the stream's end is a fault of the file.
TEST(BiffRecordForms, UnknownRecordsOfAnyIdAreKept) {
    const QByteArray file = OneSheet([](TStreamBuilder& s) {
        s.Number(0, 0, 1.5);
        s.Record(0xFFFF, {});
        s.Record(0x8105, {});  // the id of the cells' placeholder
        s.Record(0x8801, QByteArray("kept", 4));
        s.Number(1, 0, 2.5);
    });
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.ReadFromStream(file);
    const QByteArray written = root.WriteToStream();
    int unknown = 0, numbers = 0;
    QList<uint16_t> ids;
    for (const auto& [id, body] : SheetRecords(written, 0)) {
        if (id & 0x8000) {
            ids << id;
            ++unknown;
        }
        if (id == 0x027E || id == 0x0203 || id == 0x00BD)
            ++numbers;
    }
    EXPECT_EQ(ids, (QList<uint16_t>{0xFFFF, 0x8105, 0x8801}));
    EXPECT_EQ(numbers, 2) << "the cells are written once";
    TTestModel again;
    TBIFF5 reread(*again.Manager);
    reread.ReadFromStream(written);
    EXPECT_EQ(DumpModel(*again.Manager).Sheets[0].size(), 2u);

    QByteArray cut = OneSheet([](TStreamBuilder& s) { s.Raw(QByteArray("\xFF\xFF\x10\x00\x01", 5)); });
    TTestModel broken;
    TBIFF5 brokenRoot(*broken.Manager);
    try {
        brokenRoot.ReadFromStream(cut);
        FAIL() << "a record running past the stream was read";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("ends early"))) << e.Message().toStdString();
    }
}

// Every ROW record stays with its height, options and format as read, one
// without cells too; a row without a record of its own (a new one) gets the
// sheet's default height.
TEST(BiffRecordForms, RowRecordsAreWrittenBackAsRead) {
    struct Row {
        uint16_t Row, Height;
        uint32_t Options;
    };
    const Row rows[] = {
        {0, 300, 0x000F0100},  // LibreOffice's default height, no custom flag
        {1, 600, 0x000F0140},  // custom height
        {2, 300, 0x000F0120},  // hidden
        {4, 300, 0x000F0101},  // outline level 1, no cells
        {5, 300, 0x000F0112},  // outline level 2, collapsed, no cells
        {6, 300, 0x300F0100},  // thick top and bottom borders
    };
    const QByteArray file = OneSheet([&](TStreamBuilder& s) {
        QByteArray defaultHeight;
        Put16(defaultHeight, 0);
        Put16(defaultHeight, 300);
        s.Record(0x0225, defaultHeight);
        for (const Row& r : rows) {
            QByteArray b;
            Put16(b, r.Row);
            Put16(b, 0);
            Put16(b, 1);
            Put16(b, r.Height);
            Put32(b, 0);
            Put32(b, r.Options);
            s.Record(0x0208, b);
        }
        for (const int row : {0, 1, 2, 6})
            s.Number(row, 0, row);
    });
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.ReadFromStream(file);
    m.Manager->Worksheets().GetItems(0)->Cells().StoreFloat(0, 9, 0, 9);  // a new row
    std::vector<std::tuple<int, int, uint32_t>> written;
    for (const auto& [id, body] : SheetRecords(root.WriteToStream(), 0))
        if (id == 0x0208)
            written.emplace_back(Word16(body, 0), Word16(body, 6),
                                 uint32_t(Word16(body, 12)) | (uint32_t(Word16(body, 14)) << 16));
    std::vector<std::tuple<int, int, uint32_t>> expected;
    for (const Row& r : rows)
        expected.emplace_back(r.Row, r.Height, r.Options);
    expected.emplace_back(9, 300, 0x000F0100);
    EXPECT_EQ(written, expected);
}
