// The cell record decoders every reader shares: the fields read in place from
// a body long enough, and a body cut short raising as the field-by-field read
// does, naming the record and the offset of the field that is missing.
#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_ReadCells5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

QByteArray Bytes(std::initializer_list<int> bytes) {
    QByteArray b;
    for (int v : bytes)
        b.append(char(v));
    return b;
}

QByteArray WithDouble(QByteArray b, double v) {
    char raw[8];
    std::memcpy(raw, &v, 8);
    return b.append(raw, 8);
}

// The message a body cut to that length raises, empty when it decodes.
QString CutMessage(const std::function<void(const QByteArray&)>& decode, const QByteArray& body, int length) {
    try {
        decode(body.left(length));
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

}  // namespace

TEST(BiffCellRecords, FieldsOfEachRecordAndFormat) {
    // Row 3, column 2, XF 0x0F (BIFF2: attribute bytes 0x01 0x45 0x00).
    const QByteArray number = WithDouble(Bytes({3, 0, 2, 0, 0x0F, 0}), -2.5);
    const TBiffNumberCell n = DecodeNumber(number);
    EXPECT_EQ(n.Row, 3);
    EXPECT_EQ(n.Col, 2);
    EXPECT_EQ(n.XF, 0x0F);
    EXPECT_EQ(n.Value, -2.5);
    const QByteArray number2 = WithDouble(Bytes({3, 0, 2, 0, 0x01, 0x45, 0x00}), 7);
    const TBiffNumberCell n2 = DecodeNumber(number2, ridNUMBER2, TBiffCellFormat::Attributes);
    EXPECT_EQ(n2.XF, 0x4501);
    EXPECT_EQ(n2.Value, 7);
    // RK 0x67: the integer 25 (0x64 >> 2) with the flags integer (2) and over 100 (1): 0.25.
    const TBiffNumberCell rk = DecodeRk(Bytes({1, 0, 4, 0, 0x10, 0, 0x67, 0, 0, 0}));
    EXPECT_EQ(rk.Row, 1);
    EXPECT_EQ(rk.Col, 4);
    EXPECT_EQ(rk.XF, 0x10);
    EXPECT_EQ(rk.Value, 0.25);
    const TBiffSstCell sst = DecodeLabelSst(Bytes({9, 1, 0xFF, 0, 0x11, 0, 0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(sst.Row, 0x0109);
    EXPECT_EQ(sst.Col, 0xFF);
    EXPECT_EQ(sst.XF, 0x11);
    EXPECT_EQ(sst.Index, 0x01020304u);
    // MULRK: row 5 from column 7: integers 1 and -1, then the last column.
    std::vector<TBiffNumberCell> cells;
    DecodeMulRk(Bytes({5, 0, 7, 0, 0x0F, 0, 0x06, 0, 0, 0, 0x10, 0, 0xFE, 0xFF, 0xFF, 0xFF, 8, 0}),
                [&](const TBiffNumberCell& c) { cells.push_back(c); });
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].Row, 5);
    EXPECT_EQ(cells[0].Col, 7);
    EXPECT_EQ(cells[0].Value, 1);
    EXPECT_EQ(cells[1].Col, 8);
    EXPECT_EQ(cells[1].XF, 0x10);
    EXPECT_EQ(cells[1].Value, -1);
}

TEST(BiffCellRecords, ShortBodiesNameTheRecordAndTheMissingField) {
    // The record, a whole body, how it is decoded, and what a body one byte
    // short misses: the bytes wanted and their offset (a 32-bit value is read
    // as two 16-bit ones); none for a MULRK, which then holds one cell less.
    struct TCase {
        const char* Name;
        QString Id;
        QByteArray Body;
        std::function<void(const QByteArray&)> Decode;
        int Wanted, At;
    };
    const std::vector<TCase> cases = {
        {"NUMBER", QStringLiteral("0203"), WithDouble(Bytes({1, 0, 2, 0, 3, 0}), 1.5),
         [](const QByteArray& b) { DecodeNumber(b); }, 8, 6},
        {"BIFF2 NUMBER", QStringLiteral("0003"), WithDouble(Bytes({1, 0, 2, 0, 3, 4, 5}), 1.5),
         [](const QByteArray& b) { DecodeNumber(b, ridNUMBER2, TBiffCellFormat::Attributes); }, 8, 7},
        {"RK", QStringLiteral("027E"), Bytes({1, 0, 2, 0, 3, 0, 2, 0, 0, 0}), [](const QByteArray& b) { DecodeRk(b); },
         2, 8},
        {"LABELSST", QStringLiteral("00FD"), Bytes({1, 0, 2, 0, 3, 0, 4, 0, 0, 0}),
         [](const QByteArray& b) { DecodeLabelSst(b); }, 2, 8},
        {"MULRK", QStringLiteral("00BD"), Bytes({1, 0, 2, 0, 3, 0, 2, 0, 0, 0, 2, 0}),
         [](const QByteArray& b) { DecodeMulRk(b, [](const TBiffNumberCell&) {}); }, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(CutMessage(c.Decode, c.Body, int(c.Body.size())).isEmpty());
        // A cut inside the head names the record and the offset of the field cut.
        EXPECT_EQ(CutMessage(c.Decode, c.Body, 3),
                  QStringLiteral("Record %1 is too short: 2 bytes wanted at offset 2 of 3").arg(c.Id));
        const int shorter = int(c.Body.size()) - 1;
        if (c.Wanted == 0) {
            EXPECT_TRUE(CutMessage(c.Decode, c.Body, shorter).isEmpty());
            EXPECT_TRUE(CutMessage(c.Decode, c.Body, 5).isEmpty());
            continue;
        }
        EXPECT_EQ(CutMessage(c.Decode, c.Body, shorter),
                  QStringLiteral("Record %1 is too short: %2 bytes wanted at offset %3 of %4")
                      .arg(c.Id)
                      .arg(c.Wanted)
                      .arg(c.At)
                      .arg(shorter));
    }
}
