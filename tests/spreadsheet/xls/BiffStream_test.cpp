// The record stream's own reads and writes: CONTINUE splitting, the value and
// string writers, record skipping, and the key stream of a protected stream.
#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_Crypt5.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_Stream5.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// The factor 31 is odd, so the bytes run through all 256 values before they repeat. The seed sets
// the first byte, which tells bodies of different seeds apart.
QByteArray Bytes(int size, int seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed) & 0xFF);
    return b;
}

QByteArray FromHex(const char* hex) { return QByteArray::fromHex(hex); }

struct TStreamRecord {
    uint16_t Id;
    QByteArray Body;
};

// The records of a written stream, each header's length taken as it stands.
std::vector<TStreamRecord> ReadBack(const QByteArray& stream) {
    // Each header is returned as a record of its own, a CONTINUE too, so a test can check where a
    // long body was split.
    TXLSStream in;
    in.OpenBytes(stream);
    std::vector<TStreamRecord> out;
    uint16_t id = 0, length = 0;
    while (in.ReadHeader(id, length))
        out.push_back({id, in.Read(length, id)});
    return out;
}

// With room kept for the container's header, Data is longer than what was written. WritePos counts
// the written bytes alone, so they are the last WritePos bytes; without the room this is the whole
// of Data.
QByteArray WrittenBytes(TXLSStream& s) { return s.Data().sliced(s.Data().size() - s.WritePos()); }

}  // namespace

TEST(BiffStream, ContinueWriteSplitsAtTheMaximum) {
    struct TCase {
        int Size;
        std::vector<int> Lengths;
    };
    // A body that fills its last record exactly gets no empty CONTINUE after it: 16448 is 2 * 8224
    // and gives two records, while 20000 leaves 20000 - 16448 = 3552 for a third. An empty body
    // still gives one record of length 0.
    const TCase cases[] = {{0, {0}},          {100, {100}},          {8224, {8224}},
                           {8225, {8224, 1}}, {16448, {8224, 8224}}, {20000, {8224, 8224, 3552}}};
    for (const TCase& c : cases)
        for (bool room : {false, true})
            for (int chunk : {c.Size + 1, 1000, 8224}) {
                // The chunks are the whole body in one write, writes that run across a record's
                // end, and writes that end right on it. The + 1 also keeps the step above zero for
                // the empty body.
                SCOPED_TRACE(testing::Message() << c.Size << " room " << room << " chunk " << chunk);
                const QByteArray body = Bytes(c.Size, 7);
                TXLSStream s;
                s.CreateWrite(6, room);
                s.WriteWordRecord(ridCODEPAGE, 1200);
                s.BeginContinueWrite(BIFF8MaxRecordBody);
                // The length is not known yet and goes in as 0; the true lengths have to be in the
                // headers once the mode has ended, or ReadBack would lose its place.
                s.WriteHeader(ridMSODRAWINGGROUP, 0);
                for (int at = 0; at < c.Size; at += chunk)
                    s.Write(body.mid(at, chunk));
                s.EndContinueWrite();
                s.WriteWordRecord(ridCODEPAGE, 1252);  // after the mode: counted nowhere
                const std::vector<TStreamRecord> got = ReadBack(WrittenBytes(s));
                // The two more are the CODEPAGE records around the split one: 1200 is 0x04B0,
                // stored as b0 04, and 1252 is 0x04E4, stored as e4 04. They show that the mode
                // leaves its neighbours alone.
                ASSERT_EQ(got.size(), c.Lengths.size() + 2);
                EXPECT_EQ(got.front().Body, FromHex("b004"));
                EXPECT_EQ(got.back().Body, FromHex("e404"));
                QByteArray joined;
                for (size_t i = 0; i < c.Lengths.size(); ++i) {
                    EXPECT_EQ(got[i + 1].Id, i == 0 ? ridMSODRAWINGGROUP : ridCONTINUE);
                    EXPECT_EQ(got[i + 1].Body.size(), c.Lengths[i]);
                    joined += got[i + 1].Body;
                }
                EXPECT_EQ(joined, body);
                // A record written whole splits the same way.
                TXLSStream whole;
                whole.OpenMemory();
                whole.WriteRecord(ridMSODRAWINGGROUP, body);
                const QByteArray w = WrittenBytes(whole);
                // The first CODEPAGE record takes 4 + 2 = 6 bytes, so the split record starts at
                // offset 6.
                EXPECT_EQ(WrittenBytes(s).mid(6, w.size()), w);
            }
}

TEST(BiffStream, ValueAndStringWritersGiveTheirBytes) {
    const QByteArray wide = FromHex("01ac207800");  // the option byte 1, then U+20AC and x
    struct TCase {
        const char* What;
        // A plain function pointer: the lambdas of the table capture nothing and get their string
        // through the second argument.
        void (*Write)(TXLSStream&, const QByteArray&);
        QByteArray Arg;
        QByteArray Bytes;
    };
    // The flagged writers take an option byte followed by the characters and put the character
    // count in front: 00 41 e9 5a holds 3 characters of one byte, and the wide string's 4 bytes
    // after its option byte count as 2. With no characters only a zero count is written, and the
    // option byte is dropped. In the drawing header the instance and the version share one word:
    // 0x123 << 4 | 0xF is 0x123F, stored as 3f 12.
    const TCase cases[] = {
        {"byte", [](TXLSStream& s, const QByteArray&) { s.WriteByte(0xA5); }, {}, FromHex("a5")},
        {"word", [](TXLSStream& s, const QByteArray&) { s.WriteWord(0x1234); }, {}, FromHex("3412")},
        {"dword", [](TXLSStream& s, const QByteArray&) { s.WriteDWord(0x89ABCDEF); }, {}, FromHex("efcdab89")},
        {"word record",
         [](TXLSStream& s, const QByteArray&) { s.WriteWordRecord(0x0042, 0x04E4); },
         {},
         FromHex("42000200e404")},
        {"area",
         [](TXLSStream& s, const QByteArray&) { s.WriteArea(1, 65535, 2, 255); },
         {},
         FromHex("0100ffff0200ff00")},
        {"8-bit string, 16-bit count", [](TXLSStream& s, const QByteArray& a) { s.WriteFlaggedStrW(a); },
         FromHex("0041e95a"), FromHex("03000041e95a")},
        {"8-bit string, 8-bit count", [](TXLSStream& s, const QByteArray& a) { s.WriteFlaggedStrB(a); },
         FromHex("0041e95a"), FromHex("030041e95a")},
        {"wide string, 16-bit count", [](TXLSStream& s, const QByteArray& a) { s.WriteFlaggedStrW(a); }, wide,
         FromHex("020001ac207800")},
        {"wide string, 8-bit count", [](TXLSStream& s, const QByteArray& a) { s.WriteFlaggedStrB(a); }, wide,
         FromHex("0201ac207800")},
        {"empty string", [](TXLSStream& s, const QByteArray& a) { s.WriteFlaggedStrW(a); }, {}, FromHex("0000")},
        {"option byte alone", [](TXLSStream& s, const QByteArray& a) { s.WriteFlaggedStrB(a); }, FromHex("00"),
         FromHex("0000")},
        {"UTF-16 string with its count",
         [](TXLSStream& s, const QByteArray&) { s.WriteWideStr(QStringLiteral("A\u00e9"), true); },
         {},
         FromHex("0200014100e900")},
        {"UTF-16 string alone",
         [](TXLSStream& s, const QByteArray&) { s.WriteWideStr(QStringLiteral("\u20ac"), false); },
         {},
         FromHex("01ac20")},
        {"empty UTF-16 string: its count only",
         [](TXLSStream& s, const QByteArray&) { s.WriteWideStr(QString(), true); },
         {},
         FromHex("0000")},
        {"drawing record header",
         [](TXLSStream& s, const QByteArray&) { s.WriteEscherHeader(0xF, 0x123, 0xF000, 0x01020304); },
         {},
         FromHex("3f1200f004030201")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TXLSStream s;
        s.OpenMemory();
        c.Write(s, c.Arg);
        EXPECT_EQ(WrittenBytes(s).toHex(), c.Bytes.toHex());
    }
    TXLSStream later;
    // CreateWrite takes the version as it is; the error comes only from WriteArea, whose layout
    // depends on the version.
    later.CreateWrite(8);
    try {
        later.WriteArea(0, 0, 0, 0);
        FAIL() << "an area written for version 8";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unhandled Excel version"));
    }
}

TEST(BiffStream, MemoryStreamReadsBackAndSkipsRecords) {
    TXLSStream s;
    s.OpenMemory();
    EXPECT_EQ(s.Version(), 6);
    // Offsets from here on: BOF takes 0 to 20, CODEPAGE 20 to 26, EOF 26 to 30, the WINDOW1 header
    // 30 to 34 and its two body bytes end the stream at 36.
    s.WriteRecord(ridBOF, Bytes(16, 1));
    s.WriteRecord(ridCODEPAGE, FromHex("e404"));
    s.WriteRecord(ridEOF, QByteArray());
    s.WriteHeader(ridWINDOW1, 18);  // its body cut short
    s.WriteWord(1);
    s.Seek(0);
    EXPECT_EQ(s.PeekRecordLength(), 16);
    EXPECT_TRUE(s.SkipRecord());
    EXPECT_EQ(s.PeekRecordId(), ridCODEPAGE);
    EXPECT_EQ(s.PeekRecordLength(), 2);
    EXPECT_EQ(s.Position(), 20);  // a peek reads nothing
    EXPECT_TRUE(s.SkipRecord());
    uint16_t id = 0, length = 0;
    ASSERT_TRUE(s.ReadHeader(id, length));
    EXPECT_EQ(id, ridEOF);
    // The EOF header is read and has no body, so the stream stands on WINDOW1, which announces 18
    // bytes where 2 are left. A body cut short is an error.
    EXPECT_THROW(s.SkipRecord(), Exception);
    // Two bytes are too few for a header. That counts as the end of the records: a length of 0 and
    // false, without an exception.
    s.Seek(s.Size() - 2);
    EXPECT_EQ(s.PeekRecordLength(), 0);
    EXPECT_FALSE(s.SkipRecord());
    // Opening again starts an empty stream and drops the records written before.
    s.OpenMemory();
    EXPECT_EQ(s.Size(), 0);
}

// A key stream brought anywhere gives the bytes that one run from the start gives there.
TEST(BiffStream, KeyStreamSyncsAcrossBlocks) {
    const QByteArray salt = Bytes(16, 3);
    TXLSCrypt whole;
    whole.Derive(QStringLiteral("pw"), salt);
    QByteArray expected(4200, '\0');
    // Enciphering zeros gives the key stream itself, here over blocks 0 to 3 and the start of
    // block 4.
    whole.Crypt(reinterpret_cast<uint8_t*>(expected.data()), int(expected.size()), 0);
    struct TPiece {
        int Start, Count;
    };
    // Backwards, across block edges, ending and starting on them, repeated.
    const TPiece pieces[] = {{4000, 200},  {2040, 16},   {1020, 4}, {1024, 1}, {0, 1020},
                             {2048, 1952}, {1025, 1015}, {2047, 1}, {2040, 7}, {4000, 200}};
    TXLSCrypt crypt;
    crypt.Derive(QStringLiteral("pw"), salt);
    for (const TPiece& p : pieces) {
        SCOPED_TRACE(p.Start);
        QByteArray got(p.Count, '\0');
        // Each piece starts away from where the last one ended or right there, so Sync has to go
        // back as well as forward. The piece at 2040 with 16 bytes needs the keys of two blocks,
        // since 2048 lies inside it.
        crypt.Sync(p.Start);
        crypt.Crypt(reinterpret_cast<uint8_t*>(got.data()), p.Count, p.Start);
        EXPECT_EQ(got, expected.mid(p.Start, p.Count));
    }
}

// Each 1024-byte block has its own key: MD5 of the password hash's first 5
// bytes and the block number, the hash derived from the password's UTF-16
// bytes and the salt.
TEST(BiffStream, BlockKeysComeFromTheHashAndTheBlockNumber) {
    const QByteArray salt = Bytes(16, 7);
    const QString password = QStringLiteral("Grüße");
    // The password has letters outside ASCII, so a hash over its UTF-8 bytes would differ. Five
    // characters give 10 bytes of UTF-16.
    const QByteArray h0 =
        TXLSCrypt::MD5(QByteArray(reinterpret_cast<const char*>(password.utf16()), 2 * password.size()));
    QByteArray buffer;
    // Sixteen times 5 + 16 bytes, 336 in all, go into the second hash.
    for (int i = 0; i < 16; ++i)
        buffer += h0.left(5) + salt;
    const QByteArray hash = TXLSCrypt::MD5(buffer);
    TXLSCrypt crypt;
    crypt.Derive(password, salt);
    for (const uint32_t block : {0u, 1u, 2u, 7u}) {
        SCOPED_TRACE(block);
        QByteArray expected(40, '\0'), got(40, '\0');
        TRC4 rc4;
        MakeBlockKey(block, hash, rc4);
        rc4.Apply(reinterpret_cast<uint8_t*>(expected.data()), int(expected.size()));
        // The key stream is brought to the block by the position alone, without a Sync before it;
        // block 7 starts at 7168.
        crypt.Crypt(reinterpret_cast<uint8_t*>(got.data()), int(got.size()), qint64(block) * 1024);
        EXPECT_EQ(got.toHex(), expected.toHex());
    }
}

// A protected stream: clear bodies (BOF) read with the key stream running on
// over them, the others deciphered, a raw read giving the stored bytes.
TEST(BiffStream, ProtectedStreamReadsClearAndCipheredBodies) {
    QByteArray filePass = FromHex("010001000100");
    TXLSStream out;
    out.OpenMemory();
    out.WriteRecord(ridBOF, Bytes(16, 1));
    // Zeros hold the place of the FILEPASS body until the patch below, so every later record
    // already stands at its final offset. The key stream depends on the offset, so nothing may
    // move once the stream is enciphered.
    out.WriteRecord(ridFILEPASS, QByteArray(TXLSCrypt::FilePassSize, '\0'));
    out.WriteRecord(ridINTERFACEHDR, FromHex("b004"));
    // The BOUNDSHEET header ends on offset 1024, its body starts block 1; the
    // LABEL body runs across offset 2048; a BOF in between stays in clear.
    const std::vector<TStreamRecord> records = {{ridWINDOW1, Bytes(1024 - 20 - 58 - 6 - 4 - 4, 2)},
                                                {ridBOUNDSHEET, Bytes(20, 3)},
                                                {ridBOF, Bytes(16, 4)},
                                                {ridLABEL, Bytes(1500, 5)},
                                                {ridEOF, QByteArray()}};
    for (const TStreamRecord& r : records)
        out.WriteRecord(r.Id, r.Body);
    out.MakeFilePass(filePass, QStringLiteral("Tiger"));
    // The FILEPASS body starts after the BOF record (4 + 16 bytes) and its own header of 4, at
    // offset 24. The patch must come before EncryptStream, and the body itself must stay readable
    // without the password.
    out.Patch(4 + 16 + 4, filePass.constData(), filePass.size());
    out.EncryptStream();
    const QByteArray stored = WrittenBytes(out);

    // The second password differs only in case and has to be refused.
    for (const QString& password : {QStringLiteral("Tiger"), QStringLiteral("tiger")}) {
        SCOPED_TRACE(password.toStdString());
        TXLSStream in;
        in.OpenBytes(stored);
        uint16_t id = 0, length = 0;
        ASSERT_TRUE(in.ReadHeader(id, length));
        EXPECT_EQ(in.ReadClearText(length, id), Bytes(16, 1));
        ASSERT_TRUE(in.ReadHeader(id, length));
        ASSERT_EQ(id, ridFILEPASS);
        // The password is set right after the FILEPASS body, before any enciphered body is read.
        const bool right = in.SetReadPassword(in.Read(length, id), password);
        EXPECT_EQ(right, password == QStringLiteral("Tiger"));
        if (!right)
            continue;
        ASSERT_TRUE(in.ReadHeader(id, length));
        EXPECT_EQ(in.Read(length, id), FromHex("b004"));
        for (const TStreamRecord& r : records) {
            SCOPED_TRACE(r.Id);
            ASSERT_TRUE(in.ReadHeader(id, length));
            ASSERT_EQ(id, r.Id);
            if (r.Id == ridLABEL) {
                // Stored enciphered: a raw read gives other bytes; read again, the body itself.
                const qint64 at = in.Position();
                EXPECT_NE(in.ReadRaw(length, id), r.Body);
                // Going back also takes the key stream back: the second read has to decipher the
                // same 1500 bytes, across the block edge at 2048.
                in.Seek(at);
            }
            const QByteArray body = r.Id == ridBOF ? in.ReadClearText(length, id) : in.Read(length, id);
            EXPECT_EQ(body, r.Body);
        }
        EXPECT_EQ(in.Position(), stored.size());
    }
}
