// The binary workbook reader over workbooks that SheetJS wrote at test time:
// every cell as SheetJS reads it back, and the same files damaged.
#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>

#include "common/src/base/UException.h"
#include "spreadsheet/package/XLSZip5.h"
#include "spreadsheet/xlsb/XLSBWorkbook.h"

namespace {

// Takes the name without its extension; the callers add ".xlsb", ".xlsx" or ".json" to reach the
// forms of one book.
QString Peer(const char* name) { return QStringLiteral(XLSB_PEER_DIR "/") + QLatin1String(name); }

// The failure recorded here does not end the test, so the callers go on with empty bytes and must
// bear them.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE()
            << "missing " << path.toStdString()
            << " (the test ss_xlsb_peers_make writes it with the npm xlsx package of scripts/install-test-peers.sh)";
        return {};
    }
    return f.readAll();
}

// A missing or unreadable file ends as an empty array, which the caller's check of the sheet count
// catches.
QJsonArray PeerSheets(const char* book) {
    return QJsonDocument::fromJson(Bytes(Peer(book) + QStringLiteral(".json")))
        .object()
        .value(QLatin1String("sheets"))
        .toArray();
}

// The text SheetJS's reading gives a cell, by the reader's rules; numbers are
// checked apart (they must read back as the same double).
QString Expected(const QJsonObject& c) {
    const QString t = c.value(QLatin1String("t")).toString();
    if (t == QLatin1String("s"))
        return c.value(QLatin1String("v")).toString();
    if (t == QLatin1String("b"))
        return c.value(QLatin1String("v")).toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    // For an error the displayed text, such as #N/A, is compared, as "v" holds its numeric code.
    if (t == QLatin1String("e"))
        return c.value(QLatin1String("w")).toString();
    // What is left are the cells with a date text in "d"; a plain number has none and must not
    // come here.
    return c.value(QLatin1String("d")).toString();
}

}  // namespace

// Each cell of every sheet reads as SheetJS reads it, with inline strings and
// with a shared-string table: text (long, beyond the BMP, with commas, quotes
// and line breaks), booleans, errors, numbers that read back as the same
// double, and dates and times as their formats show them.
TEST(XlsbReader, EveryCellAsSheetJsReadsIt) {
    for (const char* book : {"inline", "shared"}) {
        SCOPED_TRACE(book);
        const QJsonArray sheets = PeerSheets(book);
        // Fatal, like the check after the load, because the loop below uses one index for both
        // lists of sheets.
        ASSERT_EQ(sheets.size(), 5);
        TXLSBWorkbook wb;
        wb.LoadFromFile(Peer(book) + QStringLiteral(".xlsb"));
        ASSERT_EQ(wb.SheetCount(), sheets.size());
        int numbers = 0, dates = 0;
        for (int s = 0; s < sheets.size(); ++s) {
            const QJsonObject peer = sheets[s].toObject();
            EXPECT_EQ(wb.SheetInfo(s).Name, peer.value(QLatin1String("name")).toString());
            const TXLSBSheet& sheet = wb.Sheet(s);
            const QJsonArray cells = peer.value(QLatin1String("cells")).toArray();
            // With equal counts, finding each peer cell below also proves that the reader made up
            // no further ones.
            EXPECT_EQ(sheet.CellCount(), size_t(cells.size())) << wb.SheetInfo(s).Name.toStdString();
            for (const QJsonValue& v : cells) {
                const QJsonObject c = v.toObject();
                const int row = c.value(QLatin1String("r")).toInt(), col = c.value(QLatin1String("c")).toInt();
                const TXLSBCell* cell = sheet.Find(row, col);
                ASSERT_NE(cell, nullptr) << "row " << row << " col " << col;
                const QString text = wb.CellText(sheet, *cell);
                const std::string where =
                    wb.SheetInfo(s).Name.toStdString() + " r" + std::to_string(row) + " c" + std::to_string(col);
                // A number without a date text is compared as a double, since the two programs may
                // spell the same value differently. The text must parse as a whole and give
                // exactly the peer's value, and CellVariant must agree with it.
                if (c.value(QLatin1String("t")).toString() == QLatin1String("n") && !c.contains(QLatin1String("d"))) {
                    ++numbers;
                    bool ok = false;
                    const double back = text.toDouble(&ok);
                    ASSERT_TRUE(ok) << where << ": " << text.toStdString();
                    EXPECT_EQ(back, c.value(QLatin1String("v")).toDouble()) << where << ": " << text.toStdString();
                    EXPECT_EQ(wb.CellVariant(sheet, *cell).toDouble(), back) << where;
                } else {
                    dates += c.contains(QLatin1String("d")) ? 1 : 0;
                    EXPECT_EQ(text, Expected(c)) << where;
                }
            }
        }
        // Lower bounds, so that the test can not pass on peer files that hold hardly any numbers
        // or dates.
        EXPECT_GE(numbers, 20);
        EXPECT_GE(dates, 10);
    }
}

// Numbers in the shortest text that reads back, plain from 1E-5 up to 1E15.
TEST(XlsbReader, NumberTexts) {
    // The cases sit on both sides of the limits: 1e14 is written out while 1e21 takes an exponent,
    // and 0.00001 is plain while -1e-7 is not. An exponent has no padding zero, and negative zero
    // loses its sign.
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {-1234.5678, "-1234.5678"},
        {1e21, "1e+21"},
        {123456789012345680.0, "1.2345678901234568e+17"},
        {1e14, "100000000000000"},
        {-1e-7, "-1e-7"},
        {1.5e-300, "1.5e-300"},
        {0.00001, "0.00001"},
        {-0.0, "0"},
        {42, "42"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TXLSBWorkbook::NumberText(c.Value).toStdString(), c.Text);
}

// A date letter counts only where it acts as a format symbol. The "d" in a quoted text, after a
// backslash or in [Red] does not make a date, while the elapsed hours of [h] do, and the locale
// prefix [$-409] does not hide the month and day behind it.
TEST(XlsbReader, DateCodes) {
    const struct {
        const char* Code;
        bool Date;
    } cases[] = {
        {"yyyy-mm-dd", true},  {"[h]:mm:ss", true},        {"d-mmm", true},
        {"hh:mm AM/PM", true}, {"[$-409]mmmm d", true},    {"0.00", false},
        {"#,##0", false},      {"General", false},         {"0.00E+00", false},
        {"\"day\" 0", false},  {"[Red]0.00", false},       {"0\\d", false},
        {"@", false},          {"0.00;[Red]-0.00", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TXLSBWorkbook::IsDateCode(QString::fromLatin1(c.Code)), c.Date) << c.Code;
}

namespace {

// The entries of a peer workbook with one part replaced, zipped again.
QByteArray WithPart(const QByteArray& book, const QString& part, const QByteArray& bytes) {
    // QBuffer needs an array it may change, hence the copy of the const argument.
    QByteArray in = book;
    QBuffer src(&in);
    src.open(QIODevice::ReadOnly);
    TXLSZipArchive read;
    read.LoadFromStream(src);
    QByteArray out;
    QBuffer dst(&out);
    dst.open(QIODevice::ReadWrite);
    TXLSZipArchive write;
    write.BeginWrite(dst);
    for (int i = 0; i < read.Count(); ++i) {
        const QString name = read.GetItems(i)->Name;
        // The entries keep their order. A part name the book does not have replaces nothing and
        // adds nothing, so the caller must spell it as the package does.
        write.AddBytes(name, name == part ? bytes : read.ReadEntry(name));
    }
    // A ZIP archive ends with its directory, so out is complete only after the close.
    write.Close();
    return out;
}

// Builds a record as id, body length and body. Both numbers go out in groups of seven bits, lowest
// first, with the high bit set while more follow: id 159 becomes 9F 01, and id 5 the single byte
// 05. An id has two bytes at most, so it must stay below 16384.
QByteArray Rec(uint32_t id, const QByteArray& body) {
    QByteArray r;
    for (int i = 0; i < 2; ++i) {
        const uint8_t b = id & 0x7F;
        id >>= 7;
        r.append(char(id ? b | 0x80 : b));
        if (!id)
            break;
    }
    uint32_t n = uint32_t(body.size());
    // The loop runs at least once, so an empty body still gets its length byte 0; a length of 200
    // becomes C8 01.
    do {
        const uint8_t b = n & 0x7F;
        n >>= 7;
        r.append(char(n ? b | 0x80 : b));
    } while (n);
    return r + body;
}

// Lowest byte first, as the format stores its integers: 16384 gives 00 40 00 00.
QByteArray U32(uint32_t v) {
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF) + char((v >> 16) & 0xFF) + char(v >> 24);
}

// A row record of 17 body bytes, of which only the row number is set; the cell records after it
// belong to that row.
QByteArray Row(uint32_t r) { return Rec(0, U32(r) + QByteArray(13, '\0')); }

}  // namespace

// Damaged sheet, string and workbook parts fail with a message naming the
// file, the part and the offset, never a crash or a huge allocation.
TEST(XlsbReader, DamagedPartsFailCleanly) {
    const QByteArray book = Bytes(Peer("shared") + QStringLiteral(".xlsb"));
    ASSERT_FALSE(book.isEmpty());
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.bin");
    const QString sst = QStringLiteral("xl/sharedStrings.bin");
    const QString wbPart = QStringLiteral("xl/workbook.bin");
    // Each case breaks one rule. In the first, left(10) binds to the cell record alone and keeps
    // its two header bytes and 8 of the 16 body bytes announced. Four length bytes FF FF FF 7F
    // give 28 set bits, 268435455; a set high bit in the fourth asks for a fifth byte, which is
    // refused. Column 16384 and row 1048576 are the first ones outside a grid counted from 0. A
    // sheet name of 40 characters takes 80 bytes and exceeds Excel's limit of 31.
    const struct {
        const char* Name;
        QString Part;
        QByteArray Bytes;
        const char* Message;
    } cases[] = {
        {"truncated record", sheet, Row(0) + Rec(5, U32(0) + U32(0) + QByteArray(8, '\0')).left(10), "claims"},
        {"length of five bytes", sheet, QByteArray("\x05\xFF\xFF\xFF\xFF\x7F", 6), "longer than four bytes"},
        {"huge length", sheet, QByteArray("\x05\xFF\xFF\xFF\x7F", 5), "claims 268435455 bytes"},
        {"id of three bytes", sheet, QByteArray("\x85\x85\x05\x00", 4), "id longer than two bytes"},
        {"ends inside the length", sheet, QByteArray("\x05\x80", 2), "ends inside a record length"},
        {"string longer than its record", sheet, Row(0) + Rec(6, U32(0) + U32(0) + U32(0x7FFFFFFF) + "ab"),
         "does not fit"},
        {"column beyond the grid", sheet, Row(0) + Rec(5, U32(16384) + U32(0) + QByteArray(8, '\0')), "column 16384"},
        {"row beyond the grid", sheet, Row(1048576), "row 1048576"},
        {"cell before any row", sheet, Rec(5, U32(0) + U32(0) + QByteArray(8, '\0')), "before any row"},
        {"shared string out of range", sheet, Row(0) + Rec(7, U32(0) + U32(0) + U32(1000000)), "shared string 1000000"},
        {"short body", sheet, Row(0) + Rec(5, U32(0) + U32(0) + "abc"), "8 bytes needed"},
        {"string count beyond the part", sst,
         Rec(159, U32(0xFFFFFFFF) + U32(0xFFFFFFFF)) + Rec(19, QByteArray(1, '\0') + U32(1u << 30)), "does not fit"},
        {"sheet name too long", wbPart, Rec(156, U32(0) + U32(1) + U32(0xFFFFFFFF) + U32(40) + QByteArray(80, 'a')),
         "sheet name of 40"},
        {"no sheet", wbPart, Rec(153, U32(0) + U32(0)), "lists no sheet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TXLSBWorkbook wb;
        try {
            wb.LoadFromBytes(WithPart(book, c.Part, c.Bytes), QStringLiteral("hostile.xlsb"));
            // Asking for each sheet inside the try lets an error count whether it comes with the
            // load or only when a sheet is read.
            for (int i = 0; i < wb.SheetCount(); ++i)
                wb.Sheet(i);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            const std::string m = e.Message().toStdString();
            EXPECT_NE(m.find("hostile.xlsb"), std::string::npos) << m;
            EXPECT_NE(m.find(c.Part.toStdString()), std::string::npos) << m;
            EXPECT_NE(m.find("offset"), std::string::npos) << m;
            EXPECT_NE(m.find(c.Message), std::string::npos) << m;
        }
    }
}

// Files that are no binary workbook, or a cut one, fail with the file's name.
TEST(XlsbReader, OtherFilesFailCleanly) {
    const QByteArray book = Bytes(Peer("simple") + QStringLiteral(".xlsb"));
    const QByteArray xlsx = Bytes(Peer("simple") + QStringLiteral(".xlsx"));
    // The half file begins like a good archive but lacks the directory at its end. The .xlsx is a
    // sound archive, so it has to be told apart by its workbook part.
    const struct {
        const char* Name;
        QByteArray Bytes;
        const char* Message;
    } cases[] = {
        {"cut in half", book.left(book.size() / 2), "not a binary workbook package"},
        {"text", QByteArray("id,name\n1,a\n"), "not a binary workbook package"},
        {"empty", QByteArray(), "not a binary workbook package"},
        {"xml workbook", xlsx, "its workbook part is \"xl/workbook.xml\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TXLSBWorkbook wb;
        try {
            // No sheet is asked for here: the load itself has to refuse these files.
            wb.LoadFromBytes(c.Bytes, QStringLiteral("other.xlsb"));
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            const std::string m = e.Message().toStdString();
            EXPECT_NE(m.find("other.xlsb"), std::string::npos) << m;
            EXPECT_NE(m.find(c.Message), std::string::npos) << m;
        }
    }
}
