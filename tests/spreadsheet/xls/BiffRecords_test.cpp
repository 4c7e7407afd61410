// Record lists, value encodings, encryption, and the reader and writer on
// workbooks built here (including hostile record streams).
#include "BiffStreamBuilder.h"
#include "XlsTestUtil.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_Crypt5.h"
#include "spreadsheet/xls/BIFF_DirectCells5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <atomic>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace {

// Checks the BIFF reader and writer from the bottom up: record lists with their defaults, number
// and string encodings, then whole workbooks, encryption, damaged streams and the sheet objects.
// The whole-file tests fill a TTestModel and let a TBIFF5 write it. They then either cut the
// Workbook stream into records to look at bytes, or read the file into a second model and compare
// the two. A password has to be set on the TBIFF5 before it writes or reads. Damaged streams are
// made by changing bytes of a good one and wrapping the result in a compound file again.
std::vector<uint16_t> Ids(const TBaseRecordStorage& s) {
    std::vector<uint16_t> ids;
    for (int i = 0; i < s.Count(); ++i)
        ids.push_back(s.GetItems(i)->Id);
    return ids;
}

// The record stream of a compound file image.
QByteArray WorkbookStream(const QByteArray& file) {
    TCompoundFile f;
    f.LoadFromBytes(file);
    // The stream has to be there, as the entry found is used without a check. The bytes are
    // returned by value and so outlive f.
    return f.Root().Find(QStringLiteral("Workbook"))->Data;
}

// Puts a record stream, damaged or not, into a well-formed container, so that an error on reading
// comes from the records and not from the compound file.
QByteArray WithWorkbookStream(const QByteArray& stream) {
    TCompoundFile f;
    f.Root().AddStream(QStringLiteral("Workbook"), stream);
    return f.SaveToBytes();
}

// Place of one record in a stream: its body starts at At + 4, the next header at At + 4 + Length.
struct TRecordPos {
    uint16_t Id;
    int At;  // header offset
    int Length;
};

// Lists the records in stream order. Lengths are taken as they stand, so the last entry may claim
// more bytes than the stream has; fewer than four bytes at the end are left out.
std::vector<TRecordPos> Records(const QByteArray& s) {
    std::vector<TRecordPos> out;
    int at = 0;
    while (at + 4 <= s.size()) {
        const uint16_t id = uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
        const int len = uint8_t(s[at + 2]) | uint8_t(s[at + 3]) << 8;
        // Four zero bytes would read as an empty record of id 0, and zero padding as a long row of
        // them.
        if (id == 0 && len == 0)
            break;  // padding
        out.push_back({id, at, len});
        at += 4 + len;
    }
    return out;
}

// A small workbook of every cell kind.
void Fill(TTestModel& t) {
    TXc12DataWorksheet* a = t.AddSheet(QStringLiteral("Alpha"));
    TXLSCellMMU& c = a->Cells();
    const int date = t.FormatXF(QStringLiteral("yyyy-mm-dd"));
    // The cell calls take the column before the row, while the dumps are keyed row first: the cell
    // stored at (256, 3) below is erased from a dump as {3, 256}. Of these numbers 1e-300 has no
    // RK form, so the row needs more than one kind of number record.
    c.StoreFloat(0, 0, 0, 1);
    c.StoreFloat(1, 0, 0, 0.5);
    c.StoreFloat(2, 0, 0, 1.23);
    c.StoreFloat(3, 0, 0, 1e-300);
    c.StoreFloat(4, 0, 0, 98765432);
    c.StoreFloat(5, 0, date, 45351.5);
    // The emoji is beyond Latin-1, so this text needs the UTF-16 form and takes 8 units, the last
    // two a surrogate pair.
    c.StoreString(0, 1, 0, QStringLiteral("Grüße 😀"));
    c.StoreString(1, 1, 0, QString());
    c.SetBoolean(0, 2, 0, true);
    c.SetError(1, 2, 0, errDiv0);
    c.SetBlank(2, 2, date);
    // The last cell of the BIFF8 grid, which must still be written.
    c.StoreFloat(255, 65535, 0, 7);
    c.StoreFloat(256, 3, 0, 8);  // outside the BIFF8 grid: not written
    TXc12DataWorksheet* b = t.AddSheet(QStringLiteral("Beta"));
    // 3000 different texts of nearly 30 characters come to some 90 KB, far more than the 8224
    // bytes a BIFF8 record body holds, so the string table has to be continued.
    for (int i = 0; i < 3000; ++i)
        b->Cells().StoreString(0, i, 0, QStringLiteral("distinct string number %1 ä").arg(i));
    // The area covers B1:C2, beside the strings of column A. The lambda is called on the spot to
    // fill the fields by name.
    b->MergedCells().AddMerged([] {
        TXLSCellArea x;
        x.Row1 = 0;
        x.Row2 = 1;
        x.Col1 = 1;
        x.Col2 = 2;
        return x;
    }());
}

}  // namespace

TEST(RecordStorage, DefaultsKeepTheirOrder) {
    TRecordStorageSheet s;
    QByteArray window2(18, '\0');
    s.StoreRecord(0x023E, window2);
    // Storing WINDOW2 alone must already have brought in the defaults that stand before it, SETUP
    // among them.
    const int setupAt = s.IndexOfId(0x00A1);
    ASSERT_GE(setupAt, 0);
    EXPECT_LT(setupAt, s.IndexOfId(0x023E));
    QByteArray setup(34, '\x01');
    s.StoreRecord(0x00A1, setup);  // a record of the file after a later default: overwritten in place
    EXPECT_EQ(s.IndexOfId(0x00A1), setupAt);
    EXPECT_EQ(s.GetItems(setupAt)->Body, setup);
    // The 18 bytes stored above can not be overwritten by a body of 10.
    EXPECT_THROW(s.StoreRecord(0x023E, QByteArray(10, '\0')), Exception);
    const int before = s.Count();
    // Storing the same placeholder twice must leave one entry, so the count grows by one and not
    // by two.
    s.StorePlaceholder(0x8106);
    s.StorePlaceholder(0x8106);
    EXPECT_EQ(s.Count(), before + 1);
    // EOF closes the list: the defaults still lacking are filled in before it, which brings the
    // list to its full 27 records.
    s.StoreRecord(0x000A, QByteArray());
    EXPECT_EQ(s.GetItems(s.IndexOfId(0x0055))->Body, Word(8));  // DEFCOLWIDTH the file lacked
    EXPECT_EQ(s.Count(), 27);
    s.StoreRecord(0x1234, Word(1));  // neither default nor stored: ignored
    EXPECT_EQ(s.Count(), 27);
}

TEST(RecordStorage, CopyDefaultsOfNeverReadGlobals) {
    TRecordStorageGlobals g;
    g.CopyDefaults();
    // The order is that of the file, BOF first and EOF last. Ids with bit 15 set are placeholders;
    // the errors for fonts and sheet names further down are reported at the places of 0x8001 and
    // 0x8002.
    const std::vector<uint16_t> expected{0x0809, 0x005C, 0x0042, 0x0161, 0x013D, 0x009C, 0x0019, 0x0012, 0x0013,
                                         0x01AF, 0x003D, 0x0040, 0x008D, 0x0022, 0x000E, 0x01B7, 0x00DA, 0x8001,
                                         0x8002, 0x008C, 0x01C1, 0x8003, 0x8004, 0x8005, 0x000A};
    EXPECT_EQ(Ids(g), expected);
    const QByteArray wa = g.GetItems(1)->Body;
    EXPECT_EQ(wa.size(), 112);
    EXPECT_EQ(wa.mid(107, 4), QByteArray(4, ' '));  // padded with spaces
}

// The float form keeps the top 30 bits: 1048577 and 2097154 (bit 32 set),
// 1 + 2^-20 and 1 + 2^-19 need more and take another form or none.
TEST(BiffValues, RKForms) {
    // The two low bits of the form are flags: bit 0 says the value was multiplied by 100, bit 1
    // that the upper 30 bits are a signed integer. So 1.23 is stored as the double 123
    // (0x405EC000) with bit 0 set, and 98765432 as itself shifted left by 2, plus 2. 536870911 is
    // the largest such integer; 536870912 fits only as a float.
    struct Case {
        double value;
        bool rk;
        uint32_t form;
    } cases[] = {
        {1, true, 0x3FF00000},   {0.5, true, 0x3FE00000}, {1.23, true, 0x405EC001},      {98765432, true, 0x178C29E2},
        {1e-300, false, 0},      {-1, true, 0xBFF00000},  {536870911, true, 0x7FFFFFFE}, {536870912, true, 0x41C00000},
        {0.1, true, 0x40240001}, {0.123456789, false, 0}, {1048577, true, 0x00400006},   {2097154, true, 0x0080000A},
        {1 + 0x1p-20, false, 0}, {1 + 0x1p-19, false, 0}};
    for (const Case& c : cases) {
        uint32_t rk = 0;
        EXPECT_EQ(EncodeRK(c.value, rk), c.rk) << c.value;
        if (c.rk) {
            EXPECT_EQ(rk, c.form) << c.value;
            EXPECT_EQ(DecodeRK(rk), c.value);
        }
    }
    // Both flags at once, which no case above has: the integer -5 divided by 100. The cast comes
    // before the shift so that no negative number is shifted.
    EXPECT_EQ(DecodeRK(0x00000003 | (uint32_t(-5) << 2)), -0.05);
}

// UTF-8 goes to the BIFF8 form of the text Qt's decoder makes of it: one
// byte a character while every character is Latin-1 (two-byte sequences
// C2 and C3 taken at once), else UTF-16; bytes that are no UTF-8 become
// U+FFFD as Qt decodes them, and a byte order mark stays a character, also
// the first one.
TEST(BiffValues, Utf8TextsTakeTheFormOfTheirDecodedText) {
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("plain ascii"),
        QByteArray("Z\xC3\xBCrich \xC2\xA0\xC2\x80\xC3\xBF"),
        QByteArray("\xC3\xBF\xC4\x80"),    // U+00FF, then U+0100
        QByteArray("\xC2"),                // cut short
        QByteArray("a\xC3"),               // cut short after ASCII
        QByteArray("\xC3\x28"),            // no continuation byte
        QByteArray("\xC0\x80 \xC1\xBF"),   // overlong
        QByteArray("\xEF\xBB\xBF\x62om"),  // a byte order mark first
        QByteArray("x\xEF\xBB\xBF"),       // and later
        QByteArray("\xED\xA0\x80"),        // an encoded surrogate
        QByteArray("\xF0\x9F\x98\x80 \xE2\x82\xAC"),
        QByteArray("\xFF\xFE"),
        QByteArray("\xC3\xA9\xF0\x9F\x98"),  // a cut emoji after Latin-1
        QByteArray("nul\0inside", 11),
    };
    for (const QByteArray& utf8 : cases) {
        SCOPED_TRACE(utf8.toHex().toStdString());
        TBiffBytes got, expected;  // appended after what is there
        got.append("pre", 3);
        expected.append("pre", 3);
        const bool wide = AppendBiffFormUtf8(utf8, got);
        // Stateless makes a sequence cut at the end turn into U+FFFD at once instead of waiting
        // for more input; ConvertInitialBom keeps a leading byte order mark, which the decoder
        // would otherwise drop.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        // The direct path must agree with the one over QString in the width it reports as well as
        // in its bytes.
        EXPECT_EQ(wide, AppendBiffForm(QString(decoder.decode(utf8)), expected));
        EXPECT_EQ(QByteArray(got.constData(), got.size()), QByteArray(expected.constData(), expected.size()));
    }
}

TEST(BiffValues, ErrorCodesBothWays) {
    const std::pair<uint8_t, TXc12CellError> table[] = {{0x00, errNull}, {0x07, errDiv0},       {0x0F, errValue},
                                                        {0x17, errRef},  {0x1D, errName},       {0x24, errNum},
                                                        {0x2A, errNA},   {0x2B, errGettingData}};
    for (auto [code, error] : table) {
        EXPECT_EQ(ErrorCodeToCellError(code), error);
        EXPECT_EQ(CellErrorToErrorCode(error), code);
    }
    // A code outside the table gives errUnknown and no exception.
    EXPECT_EQ(ErrorCodeToCellError(0x99), errUnknown);
}

TEST(BiffValues, ErrorTextsAndColourIndexes) {
    const std::pair<int, const char*> texts[] = {{0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"},
                                                 {0x17, "#REF!"},  {0x1D, "#NAME?"},  {0x24, "#NUM!"},
                                                 {0x2A, "#N/A"},   {0x08, "#???"},    {0xFF, "#???"}};
    for (auto [code, text] : texts)
        EXPECT_EQ(ErrorCodeToText(uint8_t(code)), QLatin1String(text)) << code;
    // Indexes up to 64 pass unchanged and higher ones become 64: 65 and 127 both end there.
    const std::pair<int, int> colours[] = {{0, 0}, {8, 8}, {63, 63}, {64, 64}, {65, 64}, {127, 64}};
    for (auto [index, clamped] : colours)
        EXPECT_EQ(ClampColorIndex(index), clamped) << index;
}

// Each decoder on the bytes of a record; a buffer shorter than its count
// gives the characters it holds and reads no further.
TEST(BiffValues, StringDecoders) {
    const QString ete = QStringLiteral("\u00e9t\u00e9");
    const QByteArray eight = QByteArray::fromHex("00e974e9");
    const QByteArray wide = QByteArray::fromHex("01e9007400e900");
    // 200 characters take 400 bytes, more than one byte can count, so a length taken in bytes
    // instead of characters would show. The word "tail" after them must stay unread.
    QByteArray wide200(1, '\x01');
    for (int i = 0; i < 200; ++i)
        wide200 += QByteArray::fromHex("4200");
    wide200 += "tail";
    // Some results come from the data rather than the count. A buffer that starts with neither 0
    // nor 1 is read as plain text, where 0x80 is the euro sign as in Windows-1252. The terminated
    // form stops at the first zero character, so "C" is not reached. Upper case may lengthen a
    // text, as one sharp s becomes two letters.
    struct TCase {
        const char* What;
        QString Got;
        QString Expected;
    } cases[] = {
        {"8-bit flagged", FlaggedToStr(eight, 3), ete},
        {"UTF-16 flagged", FlaggedToStr(wide, 3), ete},
        {"no characters", FlaggedToStr(eight, 0), QString()},
        {"count past the buffer", FlaggedToStr(wide, 9), ete},
        {"bytes", BytesToStr(QByteArray("\xe9t", 2), 2), QStringLiteral("\u00e9t")},
        {"8-bit flagged buffer", FlaggedAnsiToStr(eight), ete},
        {"UTF-16 flagged buffer", FlaggedAnsiToStr(wide), ete},
        {"empty buffer", FlaggedAnsiToStr(QByteArray()), QString()},
        {"buffer without option byte", FlaggedAnsiToStr(QByteArray("ab\x80", 3)), QStringLiteral("ab\u20ac")},
        {"short form, 200 UTF-16 characters", ShortFlaggedToStr(wide200, 200), QString(200, QLatin1Char('B'))},
        {"short form, 8-bit", ShortFlaggedToStr(eight + "more", 3), ete},
        {"terminated UTF-16", WideBufToStr(QByteArray::fromHex("41004200000043000000"), 10), QStringLiteral("AB")},
        {"terminated UTF-16, no length", WideBufToStr(QByteArray::fromHex("41000000"), 0), QString()},
        {"upper case by the full rules", XLSUpperCase(QStringLiteral("stra\u00dfe \u00e9")),
         QStringLiteral("STRASSE \u00c9")},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.Got, c.Expected) << c.What;
    // The result is the option byte and as many characters as asked for. From 05e900ff one 16-bit
    // character gives 01e900: of the option byte only the width bit is kept, and the loose ff is
    // dropped.
    EXPECT_EQ(MakeFlaggedAnsi(wide200, 2).toHex(), "0142004200");
    EXPECT_EQ(MakeFlaggedAnsi(QByteArray::fromHex("05e900ff"), 1).toHex(), "01e900");
    EXPECT_EQ(MakeFlaggedAnsi(eight, 2).toHex(), "00e974");
    const QString text = QStringLiteral("A\u20ac");
    // One option byte and two 16-bit characters make 5; an empty text takes no bytes at all, not
    // even the option byte. The check is an ASSERT because the buffer below has just this size and
    // StrToFlaggedWide is not told it.
    ASSERT_EQ(FlaggedWideSize(text), 5);
    EXPECT_EQ(FlaggedWideSize(QString()), 0);
    QByteArray buffer(5, '\0');
    StrToFlaggedWide(text, buffer.data());
    EXPECT_EQ(buffer.toHex(), "014100ac20");
}

// The option byte and characters of a record's string, by its count.
TEST(BiffValues, CursorReadsFlaggedStrings) {
    // Read counts bytes, the option byte included: three characters take 4 bytes in the 8-bit form
    // and 7 in UTF-16, and a count of 0 still takes the option byte.
    struct TCase {
        const char* Hex;
        int Count;
        int Read;
        QString Text;
    } cases[] = {{"0041e95a", 3, 4, QStringLiteral("A\u00e9Z")},
                 {"014100e9005a00", 3, 7, QStringLiteral("A\u00e9Z")},
                 {"00", 0, 1, QString()}};
    for (const TCase& c : cases) {
        // The word "rest" makes the body longer than the string, so a cursor that read too far
        // would show in Pos.
        const QByteArray body = QByteArray::fromHex(c.Hex) + "rest";
        TBiffCursor cursor(body, 0x0018);
        QString text;
        EXPECT_EQ(cursor.ReadFlaggedStr(c.Count, text), c.Read) << c.Hex;
        EXPECT_EQ(text, c.Text) << c.Hex;
        EXPECT_EQ(cursor.Pos(), c.Read) << c.Hex;
    }
    // Three UTF-16 characters need 6 bytes after the option byte and only 3 are there. The cursor
    // raises, where FlaggedToStr above gives the characters it finds.
    const QByteArray cut = QByteArray::fromHex("014100e9");
    TBiffCursor cursor(cut, 0x0018);
    QString text;
    EXPECT_THROW(cursor.ReadFlaggedStr(3, text), Exception);
}

TEST(BiffValues, CursorRefusesReadsPastTheEnd) {
    // The literal is in two parts because \x00 followed by "ab" would be read as one long hex
    // escape. The size is given since the zeros would otherwise end the array early.
    const QByteArray body(
        "\x05\x00\x00"
        "ab",
        5);
    // The length word says 5 characters, but only "ab" follows the option byte.
    TBiffCursor c(body, 0x0204);
    EXPECT_THROW(c.Biff8String16(), Exception);
    TBiffCursor d(body, 0x0204);
    // Takes four of the five bytes, so a word no longer fits in what is left.
    d.U32();
    EXPECT_THROW(d.U16(), Exception);
}

TEST(BiffWorkbook, WrittenCellsReadBack) {
    TTestModel t;
    Fill(t);
    TBIFF5 root(*t.Manager);
    const QByteArray file = root.WriteToStream();
    TTestModel back;
    TBIFF5 reader(*back.Manager);
    reader.ReadFromStream(file);
    TDump a = DumpModel(*t.Manager), b = DumpModel(*back.Manager);
    // Column 256 is outside the grid and was not written, so the file can not give it back; the
    // expected dump must lose it too.
    a.Sheets[0].erase({3, 256});
    EXPECT_EQ(a.Names, b.Names);
    EXPECT_EQ(a.Sheets, b.Sheets);
    EXPECT_EQ(b.Sheets[0].at({0, 5}).Format, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(back.Manager->Worksheets().GetItems(1)->MergedCells().Count(), 1);
    // The shared strings of the second sheet go on in CONTINUE records.
    int continues = 0;
    for (const TRecordPos& r : Records(WorkbookStream(file)))
        continues += r.Id == 0x003C;
    EXPECT_GT(continues, 0);
}

// The settings that the workbook globals hold in one word each are written
// from the model, also over what a file read before said; the globals keep
// one PROTECT record.
TEST(BiffWorkbook, GlobalSettingsAreWrittenFromTheModel) {
    // Sets the six settings to one of two states. FullPrecision goes the other way round because
    // its default is true, which keeps the "changed" state different from the default in all six.
    auto set = [](TXc12DataWorkbook& wb, bool changed) {
        wb.CalcPr.FullPrecision = !changed;
        wb.WorkbookPr.BackupFile = changed;
        wb.WorkbookPr.UpdateLinks = changed ? 2 : 0;
        wb.WorkbookPr.RefreshAllConnections = changed;
        wb.WorkbookProtection.WorkbookPassword = changed ? 0xCF75 : 0;
        wb.WorkbookPr.Date1904 = changed;
    };
    // The first word expected in each record. BOOKBOOL holds UpdateLinks shifted left by 5, so 2
    // becomes 0x40; PRECISION is 0 when changed, as the flag stands for full precision.
    const struct {
        uint16_t Id;
        const char* Name;
        int Changed, Default;
    } rows[] = {
        {0x000E, "PRECISION", 0, 1},  {0x0040, "BACKUP", 1, 0},        {0x00DA, "BOOKBOOL", 0x40, 0},
        {0x01B7, "REFRESHALL", 1, 0}, {0x0013, "PASSWORD", 0xCF75, 0}, {0x0022, "DATEMODE", 1, 0},
    };
    // The first word of each globals record, and how many PROTECT records they hold.
    auto globals = [](const QByteArray& file, int& protects) {
        const QByteArray stream = WorkbookStream(file);
        std::map<uint16_t, int> words;
        protects = 0;
        for (const TRecordPos& r : Records(stream)) {
            // The BOF at position 0 opens the globals; the next one starts a sheet, whose records
            // could repeat ids of the globals, PROTECT for one.
            if (r.Id == 0x0809 && r.At > 0)
                break;
            protects += r.Id == 0x0012;
            // The first record of an id counts, and bodies shorter than a word are left out so
            // that the two bytes read belong to the record.
            if (r.Length >= 2 && !words.count(r.Id))
                words[r.Id] = uint8_t(stream[r.At + 4]) | uint8_t(stream[r.At + 5]) << 8;
        }
        return words;
    };
    TTestModel t;
    Fill(t);
    set(t.Manager->Workbook(), true);
    TBIFF5 root(*t.Manager);
    const QByteArray file = root.WriteToStream();
    int protects = 0;
    std::map<uint16_t, int> words = globals(file, protects);
    EXPECT_EQ(protects, 1);
    for (const auto& r : rows)
        EXPECT_EQ(words[r.Id], r.Changed) << r.Name;

    TTestModel back;
    TBIFF5 reader(*back.Manager);
    reader.ReadFromStream(file);
    TXc12DataWorkbook& wb = back.Manager->Workbook();
    EXPECT_FALSE(wb.CalcPr.FullPrecision);
    EXPECT_TRUE(wb.WorkbookPr.BackupFile && wb.WorkbookPr.RefreshAllConnections);
    EXPECT_EQ(wb.WorkbookPr.UpdateLinks, 2);
    EXPECT_EQ(wb.WorkbookProtection.WorkbookPassword, 0xCF75u);
    set(wb, false);
    // The same TBIFF5 that read the changed file writes it again, so records kept from that file
    // must give way to the model's new values.
    words = globals(reader.WriteToStream(), protects);
    EXPECT_EQ(protects, 1);
    for (const auto& r : rows)
        EXPECT_EQ(words[r.Id], r.Default) << r.Name;
}

// A record of the globals that can not be written stops the write, naming
// its place in the globals' record list before the reason.
TEST(BiffWorkbook, GlobalsRecordThatFailsIsNamedByItsPlace) {
    const struct {
        const char* Name;
        std::function<void(TTestModel&)> Change;
        uint16_t Entry;
        const char* Reason;
    } cases[] = {
        {"a font name beyond the code page",
         [](TTestModel& t) { t.Manager->StyleSheet().Fonts().Add()->SetName(QStringLiteral("Шрифт")); }, 0x8001,
         "The name of font \"Шрифт\""},
        {"a sheet name beyond the code page",
         [](TTestModel& t) { t.Manager->Worksheets().GetItems(1)->Name = QStringLiteral("Лист"); }, 0x8002,
         "The name of sheet \"Лист\""},
    };
    for (const auto& c : cases) {
        TTestModel t;
        Fill(t);
        c.Change(t);
        TBIFF5 root(*t.Manager);
        // Version 5 stores names as bytes of a code page, which has no place for these Cyrillic
        // names; in BIFF8 they would go out as UTF-16 and nothing would fail.
        root.SetVersion(5);
        root.SyncSheets();
        try {
            root.WriteToStream();
            ADD_FAILURE() << c.Name << ": written";
        } catch (const Exception& e) {
            // The place is looked up in the list instead of written as a number, so the test still
            // holds when a default record is added before the entry.
            const int entry = root.Globals().IndexOfId(c.Entry);
            ASSERT_GE(entry, 0) << c.Name;
            EXPECT_TRUE(e.Message().startsWith(
                QStringLiteral("Error on writing record # %1\r%2").arg(entry).arg(QString::fromUtf8(c.Reason))))
                << c.Name << ": " << e.Message().toStdString();
        }
    }
}

TEST(BiffWorkbook, MergedAreasSplitAt1026) {
    TTestModel t;
    TXc12DataWorksheet* ws = t.AddSheet(QStringLiteral("M"));
    for (int i = 0; i < 2000; ++i) {
        TXLSCellArea a;
        // Areas of one row across columns A and B, so that none overlaps another.
        a.Row1 = a.Row2 = i;
        a.Col1 = 0;
        a.Col2 = 1;
        ws->MergedCells().AddMerged(a);
    }
    TBIFF5 root(*t.Manager);
    std::vector<int> counts;
    const QByteArray s = WorkbookStream(root.WriteToStream());
    // The body of a MERGEDCELLS record starts with the number of its areas: 2000 areas give one
    // record of 1026 and one of 974.
    for (const TRecordPos& r : Records(s))
        if (r.Id == 0x00E5)
            counts.push_back(uint8_t(s[r.At + 4]) | uint8_t(s[r.At + 5]) << 8);
    EXPECT_EQ(counts, (std::vector<int>{1026, 974}));
}

// Numbers that fit RK and blanks in neighbouring columns share one MULRK or
// MULBLANK record; a lone one keeps its own record; the cells read back alike.
TEST(BiffWorkbook, RunsShareOneRecord) {
    TTestModel t;
    TXLSCellMMU& c = t.AddSheet(QStringLiteral("Runs"))->Cells();
    for (int col = 0; col < 256; ++col)
        c.StoreFloat(col, 0, 0, col);
    // Row 1 breaks its runs in three ways: 1e-300 has no RK form and parts column 0 from columns 2
    // and 3, column 4 has no cell, and the string in column 7 parts the blanks.
    c.StoreFloat(0, 1, 0, 1);
    c.StoreFloat(1, 1, 0, 1e-300);
    c.StoreFloat(2, 1, 0, 2);
    c.StoreFloat(3, 1, 0, 3);
    c.SetBlank(5, 1, 0);
    c.SetBlank(6, 1, 0);
    c.StoreString(7, 1, 0, QStringLiteral("x"));
    c.SetBlank(8, 1, 0);
    TBIFF5 root(*t.Manager);
    const QByteArray file = root.WriteToStream();
    const QByteArray s = WorkbookStream(file);
    std::map<uint16_t, int> count;
    auto u16 = [&](int at) { return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8; };
    for (const TRecordPos& r : Records(s)) {
        ++count[r.Id];
        if (r.Id == 0x00BD && u16(r.At + 4) == 0) {  // the full first row
            // Row, first column and last column take 6 bytes and each cell 6 more, a format index
            // and an RK value: 1542 bytes for 256 cells. The last column is the final word of the
            // body, after the cells.
            EXPECT_EQ(r.Length, 6 + 6 * 256);
            EXPECT_EQ(u16(r.At + 6), 0);
            EXPECT_EQ(u16(r.At + 4 + r.Length - 2), 255);
        }
    }
    EXPECT_EQ(count[0x00BD], 2);  // row 0, and row 1 columns 2..3
    EXPECT_EQ(count[0x027E], 1);  // row 1 column 0
    EXPECT_EQ(count[0x0203], 1);
    EXPECT_EQ(count[0x00BE], 1);  // row 1 columns 5..6
    EXPECT_EQ(count[0x0201], 1);  // row 1 column 8
    TTestModel back;
    TBIFF5 reader(*back.Manager);
    reader.ReadFromStream(file);
    EXPECT_EQ(DumpModel(*t.Manager).Sheets, DumpModel(*back.Manager).Sheets);
    TXLSCellMMU& b = back.Manager->Worksheets().GetItems(0)->Cells();
    // Blanks must come back as cells of their own; the gap in column 4 is not among them.
    for (int col : {5, 6, 8}) {
        TXLSCellItem item;
        ASSERT_TRUE(b.FindCell(col, 1, item)) << col;
        EXPECT_EQ(TXLSCellMMU::GetCellType(item), xctBlank) << col;
    }
}

TEST(BiffEncryption, PasswordRoundTripAndClearParts) {
    TTestModel t;
    Fill(t);
    TBIFF5 root(*t.Manager);
    // Written by the same root before it gets a password, so the two streams can be compared
    // record by record.
    const QByteArray clear = WorkbookStream(root.WriteToStream());
    root.Password = QStringLiteral("Tiger");
    const QByteArray file = root.WriteToStream();
    const QByteArray enc = WorkbookStream(file);
    const QByteArray again = WorkbookStream(root.WriteToStream());
    // FILEPASS shifts the rest by its 58 bytes; headers, BOF bodies, INTERFACEHDR and
    // the first four bytes of BOUNDSHEET stay in clear, other bodies do not.
    const std::vector<TRecordPos> a = Records(clear), b = Records(enc);
    ASSERT_EQ(b.size(), a.size() + 1);
    EXPECT_EQ(b[1].Id, 0x002F);
    // The salt starts 10 bytes into the record, after the header of 4 and three words.
    EXPECT_NE(enc.mid(b[1].At + 10, 16), again.mid(b[1].At + 10, 16));  // a new salt each time
    int differing = 0;
    for (size_t i = 1; i < a.size(); ++i) {
        const TRecordPos& x = a[i];
        // One further on than in the clear stream, because FILEPASS stands second, right after the
        // BOF.
        const TRecordPos& y = b[i + 1];
        ASSERT_EQ(x.Id, y.Id);
        const QByteArray bx = clear.mid(x.At + 4, x.Length), by = enc.mid(y.At + 4, y.Length);
        if ((x.Id & 0xFF) == 0x09 || x.Id == 0x00E1)
            EXPECT_EQ(bx, by) << std::hex << x.Id;
        else if (x.Id == 0x0085) {
            EXPECT_EQ(bx.left(4).size(), 4);
            // The four clear bytes are the position of the sheet's BOF, which FILEPASS has moved,
            // so they differ between the files and are not compared. The flags' and name's part
            // after them must be changed by the encryption.
            EXPECT_NE(bx.mid(4), by.mid(4));
        } else if (x.Length >= 8)
            differing += bx != by;
    }
    // Counted over bodies of 8 bytes or more, since a short one can come out of the cipher
    // unchanged by chance: a single byte does so once in 256 times.
    EXPECT_GT(differing, 10);

    TTestModel back;
    TBIFF5 reader(*back.Manager);
    reader.Password = QStringLiteral("Tiger");
    reader.ReadFromStream(file);
    TDump expected = DumpModel(*t.Manager);
    expected.Sheets[0].erase({3, 256});
    EXPECT_EQ(DumpModel(*back.Manager).Sheets, expected.Sheets);
    EXPECT_EQ(reader.Password, QStringLiteral("Tiger"));

    // The error texts are those of the numbered errors, whole, after the record's place.
    struct Case {
        // The first password differs only in the case of one letter. Without a password the reader
        // has just its default ones to try, and it reports a missing password, not a wrong one.
        QString password;
        const char* message;
    } cases[] = {{QStringLiteral("tiger"), "File is encrypted, password is wrong."},
                 {QString(),
                  "File is encrypted, password missing. If you think the file is unencrypted, try "
                  "\"QuartzPivotMild\""}};
    for (const Case& c : cases) {
        TTestModel m;
        TBIFF5 r(*m.Manager);
        r.Password = c.password;
        try {
            r.ReadFromStream(file);
            ADD_FAILURE() << "read without the right password";
        } catch (const Exception& e) {
            // The text before the \r names the record and may vary; from there on the message must
            // match to its end.
            EXPECT_TRUE(e.Message().endsWith(QLatin1String("\r") + QString::fromUtf8(c.message)))
                << e.Message().toStdString();
        }
    }
}

// libcrypto is opened by the first digest, whichever of several threads asks
// first; every digest is MD5 as Qt's own implementation computes it.
TEST(BiffEncryption, DigestsOnFirstUseFromSeveralThreads) {
    const QByteArray inputs[] = {"", "abc", QByteArray(1000, '\xA5'), "message digest"};
    // Sized before the threads start: each thread writes only to its own element, and no vector of
    // results grows while others use it, so no lock is needed.
    std::vector<std::vector<QByteArray>> digests(8);
    std::vector<QByteArray> salts(8);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < digests.size(); ++t)
        threads.emplace_back([&, t] {
            // A simple barrier: the threads wait here until all eight have arrived, so that their
            // first digests fall together. Without it the first thread could be done before the
            // last one starts.
            ready.fetch_add(1);
            while (ready.load() < int(digests.size()))
                std::this_thread::yield();
            for (const QByteArray& in : inputs)
                digests[t].push_back(TXLSCrypt::MD5(in));
            salts[t] = TXLSCrypt::RandomBytes(16);
        });
    for (std::thread& t : threads)
        t.join();
    for (size_t t = 0; t < digests.size(); ++t) {
        ASSERT_EQ(digests[t].size(), std::size(inputs));
        for (size_t i = 0; i < std::size(inputs); ++i)
            EXPECT_EQ(digests[t][i], QCryptographicHash::hash(inputs[i], QCryptographicHash::Md5)) << t << " " << i;
        EXPECT_EQ(salts[t].size(), 16);
    }
    // A set keeps equal values once, so eight entries mean that no two threads got the same salt.
    EXPECT_EQ(QSet<QByteArray>(salts.begin(), salts.end()).size(), int(salts.size()));
    // The list of files mapped into this process, as Linux gives it, shows that the library was
    // really loaded.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_TRUE(maps.readAll().contains("libcrypto.so"));
}

// Without a password the default ones are tried: that of encrypted workbooks
// and that of workbooks only protected against writing.
TEST(BiffEncryption, DefaultPasswordsOpenWithoutAsking) {
    for (const QString& password : {QStringLiteral("QuartzPivotMild"), QStringLiteral("VelvetSweatshop")}) {
        TTestModel t;
        Fill(t);
        TBIFF5 root(*t.Manager);
        root.Password = password;
        const QByteArray file = root.WriteToStream();
        TTestModel back;
        TBIFF5 reader(*back.Manager);
        reader.ReadFromStream(file);  // no password asked
        // The reader keeps the default password that fitted, as if the caller had set it.
        EXPECT_EQ(reader.Password, password);
        EXPECT_EQ(DumpModel(*back.Manager).Names, DumpModel(*t.Manager).Names);
    }
}

// A password is used by its first 31 characters: longer ones are written, and
// open with any password of the same first 31 characters.
TEST(BiffEncryption, PasswordsUseTheirFirst31Characters) {
    // The 31st character of the longer text is its comma. With it, any ending opens the file; the
    // first 30 characters alone, or with an X in the comma's place, do not. The text of 20 shows
    // that short passwords are used whole.
    const QString twenty = QStringLiteral("twenty characters ok");
    const QString forty = QStringLiteral("A password of forty characters, and more");
    const struct {
        QString Written, Read;
        bool Opens;
    } cases[] = {
        {twenty, twenty, true},         {forty, forty, true},
        {forty, forty.left(31), true},  {forty, forty.left(31) + QStringLiteral(" else"), true},
        {forty, forty.left(30), false}, {forty, forty.left(30) + QStringLiteral("X"), false},
        {forty.left(31), forty, true},
    };
    for (const auto& c : cases) {
        TTestModel t;
        Fill(t);
        TBIFF5 root(*t.Manager);
        root.Password = c.Written;
        const QByteArray file = root.WriteToStream();
        TTestModel back;
        TBIFF5 reader(*back.Manager);
        reader.Password = c.Read;
        bool opened = true;
        try {
            reader.ReadFromStream(file);
        } catch (const Exception& e) {
            opened = false;
            // Being refused is not enough: a failure for another reason must not pass for a wrong
            // password.
            EXPECT_TRUE(e.Message().endsWith(QLatin1String("password is wrong."))) << e.Message().toStdString();
        }
        EXPECT_EQ(opened, c.Opens) << c.Written.toStdString() << " read with " << c.Read.toStdString();
    }
}

TEST(BiffWorkbook, HostileStreamsFailCleanly) {
    TTestModel t;
    Fill(t);
    TBIFF5 root(*t.Manager);
    const QByteArray good = WorkbookStream(root.WriteToStream());
    const std::vector<TRecordPos> recs = Records(good);
    // Gives the first record of an id in the good stream, so the cases name records and need no
    // fixed offsets.
    auto at = [&](uint16_t id) {
        for (const TRecordPos& r : recs)
            if (r.Id == id)
                return r;
        return TRecordPos{0, 0, 0};
    };
    // Writes a word in place, low byte first. The cases work on copies of good, and QByteArray
    // separates a copy when it is changed, so the damage of one case does not reach the next.
    auto set16 = [](QByteArray& b, int pos, uint16_t v) {
        b[pos] = char(v & 0xFF);
        b[pos + 1] = char(v >> 8);
    };
    // Each stream is built only when its case runs; the message is a part of the expected error
    // text, and an empty one leaves the outcome open.
    struct Case {
        const char* name;
        std::function<QByteArray()> make;
        const char* message;
    } cases[] = {
        {"stream cut inside a record", [&] { return good.left(at(0x00FC).At + 10); }, "ends early"},
        {"stream cut after the globals", [&] { return good.left(at(0x0809).At + 1); }, "ends early"},
        {"record longer than the stream",
         [&] {
             QByteArray b = good;
             // Claims 65535 bytes while the cut below leaves 200 from the header on, so the record
             // must run past the end.
             set16(b, at(0x00FC).At + 2, 0xFFFF);
             return b.left(at(0x00FC).At + 200);
         },
         "ends early"},
        {"cell record too short",
         [&] {
             QByteArray b = good;
             // Three bytes can not hold even the row and column of a cell, which take four.
             set16(b, at(0x027E).At + 2, 3);
             return b;
         },
         "too short"},
        {"unknown record id running past the stream",
         [&] {
             QByteArray b = good;
             // An id the reader does not know is no error in itself; the length of 0x2000 against
             // the 100 bytes left from the header on is what must raise.
             set16(b, at(0x0022).At, 0x8022);
             set16(b, at(0x0022).At + 2, 0x2000);
             return b.left(at(0x0022).At + 100);
         },
         "ends early"},
        {"shared string count beyond the strings",
         [&] {
             QByteArray b = good;
             // The number of different strings stands 8 bytes after the record's start, behind the
             // header and the total. Its three low bytes become 0x7FFFFF, about 8.4 million, where
             // some 3000 strings follow.
             b[at(0x00FC).At + 8] = char(0xFF);
             b[at(0x00FC).At + 9] = char(0xFF);
             b[at(0x00FC).At + 10] = 0x7F;
             return b;
         },
         ""},
        {"unknown string option",
         [&] {
             QByteArray b = good;
             // Option byte of the first string: it follows the header (4 bytes), two counts (8)
             // and the length word (2). 0x40 is neither the width bit nor one of the flags for
             // rich text or phonetic data.
             b[at(0x00FC).At + 14] = char(0x40);
             return b;
         },
         "Unhandled string type"},
        {"no workbook stream", [&] { return QByteArray(); }, ""},
    };
    for (const Case& c : cases) {
        TTestModel m;
        TBIFF5 r(*m.Manager);
        const QByteArray stream = c.make();
        try {
            // An empty result stands for the case without a Workbook stream: the container is
            // sound but holds only a stream of another name.
            if (stream.isEmpty()) {
                TCompoundFile f;
                f.Root().AddStream(QStringLiteral("Other"), QByteArray(10, 'x'));
                r.ReadFromStream(f.SaveToBytes());
            } else {
                r.ReadFromStream(WithWorkbookStream(stream));
            }
            // With an empty message both ways are accepted, as any text contains it; the case then
            // only asks that the read ends, normally or with an Exception.
            if (*c.message)
                ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << c.name << ": " << e.Message().toStdString();
        }
    }
}

TEST(BiffSheets, NamesOptionsAndSelections) {
    TSheets sheets;
    sheets.Reset();
    // The reference is used again after AddSheet, so a sheet must keep its address when the list
    // grows.
    TSheet& first = sheets.GetSheet(0);
    EXPECT_EQ(first.Name(), QStringLiteral("Sheet1"));
    sheets.AddSheet().SetName(QStringLiteral("Sheet2"));
    // A change of case alone is not applied; another sheet's name in any case raises.
    first.SetName(QStringLiteral("sheet1"));
    EXPECT_EQ(first.Name(), QStringLiteral("Sheet1"));
    try {
        first.SetName(QStringLiteral("SHEET2"));
        ADD_FAILURE() << "renamed";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Sheet name \"SHEET2\" allready exists"));
    }
    EXPECT_EQ(first.Name(), QStringLiteral("Sheet1"));
    EXPECT_EQ(sheets.FindByName(QStringLiteral("sHeEt2")), &sheets.GetSheet(1));
    // Deleting the last sheet leaves a new default one (its options are checked below):
    // the deleted sheet's options and selection go with it.
    first.SetOptions({soShowFormulas});
    first.SelectedAreas().SelectCell(4, 9);
    sheets.DeleteSheet(1, true);
    sheets.DeleteSheet(0, true);
    ASSERT_EQ(sheets.Count(), 1);
    EXPECT_EQ(sheets.GetSheet(0).Name(), QStringLiteral("Sheet1"));
    // A new sheet shows gridlines, headings and zeros (WINDOW2 0x04B6).
    EXPECT_EQ(sheets.GetSheet(0).Options(), (TSheetOptions{soGridlines, soRowColHeadings, soShowZeros}));
    EXPECT_EQ(sheets.GetSheet(0).SelectedAreas().Body(), TSelectedAreas().Body());

    // Options and workspace options live in the WINDOW2 and WSBOOL bodies.
    TSheet& s = sheets.GetSheet(0);
    // The first word of the sheet's current record of that id, read low byte first; it shows the
    // stored bits apart from what Options() makes of them.
    auto word = [&](uint16_t id) {
        const QByteArray& b = s.Records().Current(id)->Body;
        return uint8_t(b[0]) | (uint8_t(b[1]) << 8);
    };
    s.SetOptions({soProtected});
    // 0x04B6 less 0x16, the bits of gridlines, headings and zeros. Protection has no bit in this
    // word, so Options() comes back empty.
    EXPECT_EQ(word(0x023E), 0x04A0);
    EXPECT_EQ(s.Options(), TSheetOptions());
    s.SetOptions({soShowFormulas, soGridlines, soShowZeros});
    // Formulas are 0x01, gridlines 0x02 and zeros 0x10; the bits of 0x04A0 belong to no option set
    // here and must stay.
    EXPECT_EQ(word(0x023E), 0x04A0 | 0x13);
    EXPECT_EQ(s.Options(), (TSheetOptions{soShowFormulas, soGridlines, soShowZeros}));
    s.SetWorkspaceOptions({woFitToPage, woOutlineSymbols});
    EXPECT_EQ(word(0x0081), 0x0500);
    s.SetZoom(150);
    s.SetDefaultColWidth(12);
    TSheet copy;
    // Takes the settings over into a sheet that stands in no list.
    copy.Assign(s);
    EXPECT_EQ(copy.Zoom(), 150);
    EXPECT_EQ(copy.DefaultColWidth(), 12);
    EXPECT_EQ(copy.WorkspaceOptions(), (TWorkspaceOptions{woFitToPage, woOutlineSymbols}));

    // A selection starts at A1; its body is the default SELECTION record.
    TSelectedAreas sel;
    // One byte for the pane, then four words: active row, active column, index of the active area
    // and number of areas. The one area follows as two row words and two column bytes, 15 bytes in
    // all.
    EXPECT_EQ(sel.Body(), QByteArray::fromHex("030000000000000100000000000000"));
    // Adds to the selection and makes the new area the active one, while SelectCell below drops
    // both areas and leaves its own cell alone.
    sel.AddCell(3, 7);
    EXPECT_EQ(sel.Count(), 2);
    EXPECT_EQ(sel.ActiveIndex, 1);
    sel.SelectCell(2, 5);
    ASSERT_EQ(sel.Count(), 1);
    EXPECT_EQ(sel.GetItems(0), (TSelectedArea{2, 5, 2, 5}));
    TSelectedAreas back;
    back.SetBody(sel.Body());
    // Column and row are stored in the other order than the calls take them, so the active cell is
    // checked by name as well.
    EXPECT_EQ(back.Body(), sel.Body());
    EXPECT_EQ(back.ActiveCol, 2);
    EXPECT_EQ(back.ActiveRow, 5);
}

TEST(BiffSheets, MergedCellsGoInRecordsOfAtMost1026Areas) {
    TMergedCells merged;
    for (int i = 0; i < 2000; ++i)
        merged.Add(i % 200, 2 * i, i % 200 + 1, 2 * i);
    merged.Add(250, 0, 256, 0);  // past the last column: not written
    TXLSStream stream;
    stream.CreateWrite(6);
    merged.Write(stream);
    TXLSStream in;
    in.OpenBytes(stream.Data());
    std::vector<int> counts;
    TMergedCells again;
    uint16_t id = 0, length = 0;
    while (in.ReadHeader(id, length)) {
        // Reads exactly the length from the header, so the next ReadHeader starts on a header
        // again.
        const QByteArray body = in.Read(length, id);
        ASSERT_EQ(id, 0x00E5);
        counts.push_back(uint8_t(body[0]) | (uint8_t(body[1]) << 8));
        // Read adds to the areas already there, which is how the two records become one list of
        // 2000 in their old order. The area reaching column 256 is missing from it.
        again.Read(body);
    }
    EXPECT_EQ(counts, (std::vector<int>{1026, 974}));
    ASSERT_EQ(again.Count(), 2000);
    EXPECT_EQ(again.GetItems(1999), merged.GetItems(1999));
}

// Page headers and footers: one byte a character while every character fits
// in one, else UTF-16; each reads back as written.
TEST(BiffSheets, HeadersAndFootersTakeTheirForm) {
    // A body is a length word, an option byte and the characters: 0500 00 and five bytes for the
    // first text, 0300 01 and three 16-bit characters for the second.
    struct TCase {
        QString Text;
        QByteArray Body;
    } cases[] = {
        {QStringLiteral("Gr\u00fc\u00dfe"), QByteArray::fromHex("0500004772fcdf65")},
        {QStringLiteral("\u65e5 \u20ac"), QByteArray::fromHex("030001e5652000ac20")},
        {QString(), QByteArray()},
    };
    TTestModel t;
    int n = 0;
    for (const TCase& c : cases) {
        TXc12DataWorksheet* ws = t.AddSheet(QStringLiteral("S%1").arg(++n));
        ws->Cells().StoreFloat(0, 0, 0, n);
        ws->HeaderFooter().OddHeader = c.Text;
        // Differs from the header, so that a mix-up of the two would show, and gives the third
        // sheet a footer although its header is empty.
        ws->HeaderFooter().OddFooter = c.Text + QStringLiteral("&P");
    }
    TBIFF5 root(*t.Manager);
    const QByteArray file = root.WriteToStream();
    TTestModel back;
    TBIFF5 again(*back.Manager);
    again.ReadFromStream(file);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Stays empty when the sheet has no HEADER record, which compares equal to the empty body
        // expected for the third text.
        QByteArray header;
        for (const auto& [id, body] : SheetRecords(file, i))
            if (id == 0x0014)
                header = body;
        EXPECT_EQ(header.toHex(), cases[i].Body.toHex());
        const TXc12HeaderFooter& hf = back.Manager->Worksheets().GetItems(i)->HeaderFooter();
        EXPECT_EQ(hf.OddHeader, cases[i].Text);
        EXPECT_EQ(hf.OddFooter, cases[i].Text + QStringLiteral("&P"));
    }
}
