// The zip archive: written layout, archives of other programs, and hostile archives.
#include <gtest/gtest.h>

#include <QBuffer>
#include <zlib.h>

#include "SsTestUtil.h"
#include "common/src/base/UException.h"
#include "spreadsheet/package/XLSPackageZip5.h"
#include "spreadsheet/package/XLSZipRecords5.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {

// Writes the low 16 bits, low byte first as zip fields are stored; higher bits are dropped without
// notice.
void Put16(QByteArray& b, uint32_t v) { b += char(v & 0xFF), b += char((v >> 8) & 0xFF); }
// Low half first, so 0x04034B50 comes out as 50 4B 03 04, the bytes "PK" 3 4.
void Put32(QByteArray& b, uint32_t v) { Put16(b, v & 0xFFFF), Put16(b, v >> 16); }
// Each byte goes through uint8_t because a negative char would spread its sign over the higher
// bits. The top byte is widened to uint32_t before the shift, since 0x80 or more shifted by 24
// does not fit an int.
uint32_t Get32(const QByteArray& b, int p) {
    return uint8_t(b[p]) | (uint8_t(b[p + 1]) << 8) | (uint8_t(b[p + 2]) << 16) | (uint32_t(uint8_t(b[p + 3])) << 24);
}

QByteArray RawDeflate(const QByteArray& data, int level) {
    z_stream z{};
    // Negative window bits make zlib leave out its own header and trailer: a zip entry holds the
    // bare deflate stream and keeps its CRC in the headers.
    deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // deflateBound is the worst case for this state, so it is asked after deflateInit2. With that
    // much room, one deflate call with Z_FINISH takes in all the input, and the buffer is cut to
    // the real length afterwards.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

uint32_t Crc(const QByteArray& d) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(d.constData()), uInt(d.size())));
}

// Builds archives field by field, faults included.
struct TEntry {
    // Raw bytes, written as they are, so a name may hold a NUL, backslashes or ".." and still
    // reach the reader.
    QByteArray Name;
    QByteArray Data;  // stored bytes
    uint32_t Crc = 0;
    // The stated size after inflating. Build writes it without comparing it to Data, which is how
    // an entry can lie about its size; only the low 32 bits are written.
    uint64_t USize = 0;
    // 8 is deflate, 0 is stored; Data has to be prepared to match, as Build does not compress.
    uint16_t Method = 8;
    uint16_t Flags = 0;
    int64_t LocalOffset = -1;  // central record points here instead (-1: where written)
};

// An entry with all fields true. The tests change one field of it afterwards, so that the fault
// under test is the only one they add.
TEntry Deflated(const QByteArray& name, const QByteArray& content) {
    return TEntry{name, RawDeflate(content, 6), Crc(content), uint64_t(content.size()), 8, 0, -1};
}

// Writes local headers with their data, then the central directory, then the end record. The
// deltas alter only what the end record claims, never the directory itself: two entries with a
// countDelta of 1 give a directory of two records announced as three.
QByteArray Build(const QList<TEntry>& entries, int countDelta = 0, int cdSizeDelta = 0) {
    QByteArray out, cd;
    QList<uint32_t> offsets;
    for (const TEntry& e : entries) {
        // Taken before the header is appended, so it is the position of the local signature, which
        // the central record has to name.
        offsets.append(uint32_t(out.size()));
        // Signature, version needed, flags and method; the last zero covers both time and date,
        // two bytes each.
        Put32(out, 0x04034B50), Put16(out, 20), Put16(out, e.Flags), Put16(out, e.Method), Put32(out, 0);
        Put32(out, e.Crc), Put32(out, uint32_t(e.Data.size())), Put32(out, uint32_t(e.USize));
        Put16(out, uint32_t(e.Name.size())), Put16(out, 0);
        out += e.Name + e.Data;
    }
    for (int i = 0; i < entries.size(); ++i) {
        const TEntry& e = entries[i];
        Put32(cd, 0x02014B50), Put16(cd, 20), Put16(cd, 20), Put16(cd, e.Flags), Put16(cd, e.Method), Put32(cd, 0);
        Put32(cd, e.Crc), Put32(cd, uint32_t(e.Data.size())), Put32(cd, uint32_t(e.USize));
        // After the name length come extra length, comment length, starting disk and internal
        // attributes, all zero, then the four bytes of external attributes.
        Put16(cd, uint32_t(e.Name.size())), Put16(cd, 0), Put16(cd, 0), Put16(cd, 0), Put16(cd, 0), Put32(cd, 0x20);
        // The entry's bytes stay where they were written even if the record points elsewhere, so a
        // changed offset affects the directory alone.
        Put32(cd, e.LocalOffset >= 0 ? uint32_t(e.LocalOffset) : offsets[i]);
        cd += e.Name;
    }
    // Has to be read before the directory is appended, as it is the directory's start that the end
    // record names.
    const uint32_t cdOffset = uint32_t(out.size());
    out += cd;
    Put32(out, 0x06054B50), Put16(out, 0), Put16(out, 0);
    // The count for this disk and the total count get the same delta: they agree with each other
    // and disagree only with the directory.
    Put16(out, uint32_t(entries.size() + countDelta)), Put16(out, uint32_t(entries.size() + countDelta));
    Put32(out, uint32_t(cd.size() + cdSizeDelta)), Put32(out, cdOffset), Put16(out, 0);
    return out;
}

// Loads the archive and reads every entry whole; returns the error, or "(no exception)".
QString ReadAllEntries(const QByteArray& zip, TXLSZipLimits limits = TXLSZipLimits()) {
    // Loading and reading both run inside the guarded step, so a fault counts the same whether it
    // shows in the directory or only in an entry's data.
    return testsupport::ExceptionMessage([&] {
        // QBuffer takes a pointer to a changeable array, hence the copy. The buffer is declared
        // before the archive and so outlives it.
        QByteArray copy = zip;
        QBuffer b(&copy);
        b.open(QIODevice::ReadOnly);
        TXLSZipArchive a;
        a.Limits = limits;
        a.LoadFromStream(b);
        // A wrong CRC or a broken deflate stream can show only when the data is read, so loading
        // alone would not do. Each stream is a temporary and is gone before the next entry opens.
        for (int i = 0; i < a.Count(); ++i)
            a.OpenEntry(i)->readAll();
    });
}

// One faulty archive and the text its error must contain. Make is a function so that the archive,
// 32 MiB of input in one case, is built when its test runs and not when the tests are registered.
// An empty Limit keeps the default limits.
struct THostile {
    const char* Name;
    std::function<QByteArray()> Make;
    const char* Message;
    std::function<void(TXLSZipLimits&)> Limit = nullptr;
};

class HostileZip : public ::testing::TestWithParam<THostile> {};

TEST_P(HostileZip, FailsCleanly) {
    TXLSZipLimits limits;
    if (GetParam().Limit)
        GetParam().Limit(limits);
    // If nothing is thrown the text is "(no exception)", which contains none of the expected
    // messages, so an archive accepted by mistake fails the test.
    const QString msg = ReadAllEntries(GetParam().Make(), limits);
    EXPECT_TRUE(msg.contains(QLatin1String(GetParam().Message))) << msg.toStdString();
}

// 10 bytes 100 times, 1000 bytes in all; the sizes of 1000 expected from Python further down come
// from here.
const QByteArray kText = QByteArray("hello zip ").repeated(100);

INSTANTIATE_TEST_SUITE_P(
    Archives, HostileZip,
    ::testing::Values(
        THostile{"ratio_bomb",
                 [] {
                     // Deflate shrinks a run of equal bytes by about 1000:1, far over the 250:1
                     // named in the message. Sizes and CRC are all true, so the ratio is the only
                     // ground for refusal.
                     const QByteArray zeros(32 * 1024 * 1024, '\0');
                     return Build({TEntry{"bomb.xml", RawDeflate(zeros, 9), Crc(zeros), uint64_t(zeros.size())}});
                 },
                 "compression ratio above 250:1"},
        THostile{"size_lie",
                 [] {
                     // States 100 bytes but inflates to 1048576. The CRC is that of the first 100
                     // bytes, so a reader that just stopped at the stated size would find it
                     // correct; the surplus itself has to be noticed.
                     const QByteArray data(1 << 20, 'a');
                     TEntry e{"a.xml", RawDeflate(data, 9), Crc(data.left(100)), 100};
                     return Build({e});
                 },
                 "inflates to more than its stated size"},
        THostile{"entry_cap",
                 [] {
                     TEntry e = Deflated("a.xml", kText);
                     // Fits the 32-bit field, whose maximum is 4294967295, but not a signed 32-bit
                     // int. The claim also implies a ratio far above 250:1, so the size limit has
                     // to be reported ahead of the ratio.
                     e.USize = 3000000000u;
                     return Build({e});
                 },
                 "more than the limit of"},
        THostile{"overlapping",
                 [] {
                     TEntry a = Deflated("a.xml", kText), b = Deflated("b.xml", kText);
                     // Both central records now name the first local header, so two entries claim
                     // the same bytes.
                     b.LocalOffset = 0;
                     return Build({a, b});
                 },
                 "Overlapping entries"},
        THostile{"dot_dot", [] { return Build({Deflated("../evil.txt", kText)}); },
                 "Unsafe file name \"../evil.txt\" in ZIP"},
        THostile{"dot_dot_inside", [] { return Build({Deflated("xl/../../evil.txt", kText)}); }, "Unsafe file name"},
        THostile{"backslash_dot_dot", [] { return Build({Deflated("..\\evil.txt", kText)}); }, "Unsafe file name"},
        THostile{"dot_dot_last_mixed", [] { return Build({Deflated("xl\\a/..", kText)}); }, "Unsafe file name"},
        THostile{"absolute", [] { return Build({Deflated("/etc/passwd", kText)}); }, "Unsafe file name"},
        THostile{"drive", [] { return Build({Deflated("C:evil.txt", kText)}); }, "Unsafe file name"},
        THostile{"nul", [] { return Build({Deflated(QByteArray("a\0b", 3), kText)}); }, "Unsafe file name \"a\\0b\""},
        THostile{"wrong_crc",
                 [] {
                     TEntry e = Deflated("a.xml", kText);
                     // One flipped bit: the data still inflates to the right length, and only
                     // comparing the checksum can tell.
                     e.Crc ^= 1;
                     return Build({e});
                 },
                 "CRC error"},
        THostile{"wrong_crc_stored",
                 [] {
                     // Method 0 with the text itself as data, so the CRC check is also proved on
                     // the path that does not inflate.
                     return Build({TEntry{"a.xml", kText, Crc(kText) + 1, uint64_t(kText.size()), 0}});
                 },
                 "CRC error"},
        THostile{"truncated_central_directory",
                 [] {
                     // The end record announces three entries while the directory holds two; its
                     // stated size and offset are right.
                     return Build({Deflated("a.xml", kText), Deflated("b.xml", kText)}, 1);
                 },
                 "File is not a valid ZIP file"},
        THostile{"central_directory_overrun", [] { return Build({Deflated("a.xml", kText)}, 0, 5000); },
                 "File is not a valid ZIP file"},
        THostile{"data_out_of_file",
                 [] {
                     TEntry e = Deflated("a.xml", kText);
                     // Far past the end of an archive of a few hundred bytes at most, so no local
                     // header can be there.
                     e.LocalOffset = 100000;
                     return Build({e});
                 },
                 "lies outside the ZIP data"},
        THostile{"encrypted",
                 [] {
                     TEntry e = Deflated("a.xml", kText);
                     // Bit 0 marks an encrypted entry. The data is plain deflate and would read
                     // well, so the flag alone has to cause the refusal.
                     e.Flags = 1;
                     return Build({e});
                 },
                 "is encrypted; encrypted archives are not supported"},
        THostile{"unknown_method",
                 [] {
                     TEntry e = Deflated("a.xml", kText);
                     e.Method = 12;
                     return Build({e});
                 },
                 "uses compression method 12"},
        THostile{"bad_deflate",
                 [] {
                     // The first three bits are all ones, which is a last block of type 3, a type
                     // deflate reserves; inflating fails at once. The claim of 1000 bytes from 64
                     // is a ratio of about 16:1 and stays below the ratio limit.
                     return Build({TEntry{"a.xml", QByteArray(64, '\xFF'), 0, 1000}});
                 },
                 "invalid compressed data"},
        THostile{"short_deflate",
                 [] {
                     TEntry e = Deflated("a.xml", kText);
                     // Build takes the compressed size from the shortened data, so headers and
                     // file agree and only the deflate stream lacks its end.
                     e.Data.chop(e.Data.size() / 2);
                     return Build({e});
                 },
                 "compressed data ends early"},
        THostile{"too_many_entries",
                 [] {
                     // Three sound entries; only the limit, lowered to 2 for this case, makes them
                     // too many.
                     return Build({Deflated("a", kText), Deflated("b", kText), Deflated("c", kText)});
                 },
                 "3 entries, more than the limit of 2", [](TXLSZipLimits& l) { l.MaxEntries = 2; }}),
    [](const auto& info) { return std::string(info.param.Name); });

// Runs f between BeginWrite and Close and returns the finished bytes. Close is called here and not
// left to the destructor, so the directory is in place before the bytes are returned and a failure
// to end reaches the test.
QByteArray WriteArchive(const std::function<void(TXLSZipArchive&)>& f) {
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::ReadWrite);
    TXLSZipArchive a;
    a.BeginWrite(b);
    f(a);
    a.Close();
    return out;
}

TEST(ZipWriter, MinimalLayoutThatPythonReads) {
    const QByteArray data = kText;
    const QByteArray zip = WriteArchive([&](TXLSZipArchive& a) {
        // The leading '/' is not stored: the entry is read back below as "xl/styles.xml".
        a.AddBytes("/xl/styles.xml", data);
        QIODevice* s = a.BeginEntry("[Content_Types].xml");
        // Two writes of 10 and 990 bytes have to end up as one entry of 1000.
        s->write(data.left(10));
        s->write(data.mid(10));
        a.EndEntry(s);
        // Empty content added whole is stored with method 0 and no bytes. The stream entry after
        // it has already begun as deflate, so it ends as an empty deflate stream of 2 bytes.
        a.AddBytes("empty.bin", QByteArray());
        QIODevice* e = a.BeginEntry("empty2.bin");
        a.EndEntry(e);
        // Names are compared without regard to case, so this clashes with the first entry. The
        // message quotes the name as the caller gave it.
        EXPECT_EQ(testsupport::ExceptionMessage([&] { a.AddBytes("XL/Styles.XML", data); }),
                  "Duplicate file \"XL/Styles.XML\" in Zip");
        EXPECT_EQ(testsupport::ExceptionMessage([&] { a.AddBytes("a/../../x", data); }),
                  "Unsafe file name \"a/../../x\" for ZIP");
    });
    // A drive or server prefix is cut; the leading '/' of a part name is kept off by the callers.
    EXPECT_EQ(TXLSZipArchive::NormalizeName("C:\\xl\\a.xml"), "xl/a.xml");
    // Both the server and the share are cut, not just the two slashes.
    EXPECT_EQ(TXLSZipArchive::NormalizeName("//server/share/xl/a.xml"), "xl/a.xml");
    // Flags 0; every local header carries the final CRC and sizes.
    EXPECT_EQ(Get32(zip, 6) & 0xFFFF, 0u);
    // The first local header starts at 0: signature 4, version 2, flags 2, method 2 and time with
    // date 4 bytes put the CRC at 14, and the flags read above at 6.
    EXPECT_EQ(Get32(zip, 14), Crc(data));
    QByteArray copy = zip;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    TXLSZipArchive a;
    a.LoadFromStream(b);
    // The two refused names left no entry behind.
    ASSERT_EQ(a.Count(), 4);
    EXPECT_EQ(a.GetItems(0)->Name, "xl/styles.xml");
    EXPECT_EQ(a.ReadEntry("[CONTENT_TYPES].XML"), data);
    EXPECT_EQ(a.GetItems(2)->Method, 0);
    EXPECT_EQ(a.GetItems(2)->CompressedSize, 0u);
    EXPECT_EQ(a.GetItems(3)->Method, 8);
    EXPECT_EQ(a.GetItems(3)->CompressedSize, 2u);
    EXPECT_EQ(testsupport::ExceptionMessage([&] { a.OpenEntry("nope.xml"); }), "Can not find file nope.xml in ZIP");
    testsupport::TempDir dir;
    sstest::WriteFile(dir.File("w.zip"), zip);
    // testzip reads every entry and checks its CRC, giving None when all are good, so a second
    // implementation confirms the layout.
    const QByteArray py =
        sstest::RunPython({"-c",
                           "import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; "
                           "print(len(z.read('[Content_Types].xml')), [i.flag_bits for i in z.infolist()])",
                           dir.File("w.zip")});
    EXPECT_EQ(py.trimmed(), "1000 [0, 0, 0, 0]");
}

TEST(ZipReader, DataDescriptorsZip64AndCommentsFromPython) {
    testsupport::TempDir dir;
    // The wrapper offers neither tell nor seek, so zipfile cannot go back to fill in the headers
    // and writes sizes and CRC after the data instead. force_zip64 brings in the 64-bit size
    // fields, and the accented name sets the UTF-8 flag.
    sstest::RunPython({"-c", R"(
import zipfile, sys
class Unseekable:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
with open(sys.argv[1], 'wb') as f:
    with zipfile.ZipFile(Unseekable(f), 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('a.txt', 'hello ' * 1000)
        with z.open('big.bin', 'w', force_zip64=True) as e: e.write(b'x' * 100000)
        z.writestr('caf\u00e9.txt', 'utf8 name')
with zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as z:
    z.comment = b'c' * 300
    z.writestr('a.txt', 'commented')
)",
                       dir.File("dd.zip"), dir.File("comment.zip")});
    QFile f(dir.File("dd.zip"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TXLSZipArchive a;
    a.LoadFromStream(f);
    ASSERT_EQ(a.Count(), 3);
    // Bit 3 says that a data descriptor follows; checked so that the test is known to cover that
    // form at all.
    EXPECT_TRUE(a.GetItems(0)->Flags & 8);
    EXPECT_EQ(a.ReadEntry("a.txt"), QByteArray("hello ").repeated(1000));
    // 100000 equal bytes deflate well beyond 250:1, yet the entry has to read, so the ratio limit
    // must not refuse one of this size.
    EXPECT_EQ(a.ReadEntry("big.bin"), QByteArray(100000, 'x'));
    EXPECT_EQ(a.GetItems(2)->Name, QString::fromUtf8("caf\xC3\xA9.txt"));
    QFile g(dir.File("comment.zip"));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    TXLSZipArchive c;
    // With a 300-byte comment the end record is not the last 22 bytes of the file, and the reader
    // has to search backwards for it.
    c.LoadFromStream(g);
    EXPECT_EQ(c.ReadEntry("a.txt"), "commented");
}

// Matches part of the message, for errors whose full text is not fixed here. A step that does not
// throw is reported as a failure but does not stop the test; an exception of another type passes
// through.
void ExpectFailure(const std::function<void()>& step, const char* message) {
    try {
        step();
        ADD_FAILURE() << "no failure, expected: " << message;
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String(message))) << e.Message().toStdString();
    }
}

// The streams over the entries of another program's archive, stored and
// deflated alike: sized by the entry, seeking forward skips, seeking back and
// writing fail.
TEST(ZipReader, EntryStreamsOfPythonArchiveSeekForwardOnly) {
    testsupport::TempDir dir;
    sstest::RunPython({"-c", R"(
import zipfile, sys
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.comment = b'made by python'
    z.writestr(zipfile.ZipInfo('stored.txt'), '0123456789' * 50, zipfile.ZIP_STORED)
    z.writestr(zipfile.ZipInfo('deflated.txt'), '0123456789' * 50, zipfile.ZIP_DEFLATED)
)",
                       dir.File("s.zip")});
    QFile f(dir.File("s.zip"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TXLSZipArchive a;
    a.LoadFromStream(f);
    ASSERT_EQ(a.Count(), 2);
    const QByteArray all = QByteArray("0123456789").repeated(50);
    for (const char* name : {"stored.txt", "deflated.txt"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<QIODevice> s = a.OpenEntry(QString::fromLatin1(name));
        EXPECT_EQ(s->size(), 500);
        EXPECT_EQ(s->read(3), "012");
        // From 3 to 257 skips 254 bytes. The content repeats every 10, so position 257 starts with
        // a 7, and the four bytes read leave the stream at 261.
        ASSERT_TRUE(s->seek(257));
        EXPECT_EQ(s->read(4), "7890");
        // The stream stands at 261, so 100 lies behind it. The seek throws rather than returning
        // false.
        ExpectFailure([&] { s->seek(100); }, "read forward only");
        // QIODevice itself turns the write down with -1, whereas the entry's own Write, called
        // next, throws.
        EXPECT_EQ(s->write("x", 1), -1);  // a read-only stream
        ExpectFailure([&] { a.GetItems(0)->Write("x", 1); }, "Not implemented, write");
        EXPECT_EQ(s->readAll(), all.mid(261));
        // Ends this reader before the entry is opened directly, as an entry allows one reader at a
        // time.
        s.reset();

        TXLSZipFile& e = *a.GetItems(a.IndexOf(QString::fromLatin1(name)));
        e.OpenRead();
        // Origin 2 counts from the end: 500 - 10 = 490. It is still a forward move, since the new
        // reader starts at 0.
        EXPECT_EQ(e.Seek(-10, 2), 490);
        char tail[16] = {};
        // Asks for 16 bytes with 10 left; the short count is the normal result at the end and no
        // error.
        EXPECT_EQ(e.Read(tail, sizeof tail), 10);
        EXPECT_EQ(QByteArray(tail, 10), all.right(10));
        e.CloseRead();
        ExpectFailure([&] { e.Seek(0, 1); }, "ZIP file is not open");
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // Works on an entry that is not open, and writes it from its start although the last
        // reader had reached the end.
        e.SaveToStream(out);
        EXPECT_EQ(out.data(), all);
    }
    // One reader per entry; a stream that outlives its archive fails cleanly.
    std::unique_ptr<QIODevice> open = a.OpenEntry("stored.txt");
    ExpectFailure([&] { a.OpenEntry("stored.txt"); }, "is already open");
    // Closed on purpose while the stream is still held: the stream must notice and throw instead
    // of reading through an archive that has ended.
    a.Close();
    ExpectFailure([&] { open->read(1); }, "its archive was closed");
}

TEST(ZipReader, Cp437NamesAndSmallStreams) {
    TEntry e = Deflated("caf\xC3\xA9.txt", kText);  // no UTF-8 flag: read as CP437
    QByteArray zip = Build({e});
    QBuffer b(&zip);
    b.open(QIODevice::ReadOnly);
    TXLSZipArchive a;
    a.LoadFromStream(b);
    // The two UTF-8 bytes of the accented letter, C3 and A9, are each a character of their own in
    // CP437, so the name comes out one character longer.
    EXPECT_EQ(a.GetItems(0)->Name, QString::fromUtf8("caf\xE2\x94\x9C\xE2\x8C\x90.txt"));
    QByteArray ten(10, 'x');
    QBuffer t(&ten);
    t.open(QIODevice::ReadOnly);
    // Ten bytes cannot hold even the 22-byte end record. The load gives an empty archive, not an
    // error, and drops the entry of the previous load.
    a.LoadFromStream(t);
    EXPECT_EQ(a.Count(), 0);
}

}  // namespace

namespace {
// A seekable output that refuses every write past a number of bytes, as a
// disk that fills up.
class TFillingDevice : public QBuffer {
public:
    explicit TFillingDevice(qint64 room) : FRoom(room) {}

protected:
    qint64 writeData(const char* data, qint64 len) override {
        // Refuses the whole write, never a part: with room for 100, 20 bytes at position 90 give
        // -1 and leave the data as it was. The test is on position, not on the total written, so
        // going back to rewrite earlier bytes still works on a full device.
        if (pos() + len > FRoom)
            return -1;
        return QBuffer::writeData(data, len);
    }

private:
    qint64 FRoom;
};

// A fixed seed gives the same bytes on every run. They hardly deflate, so the compressed size
// stays close to the given one.
QByteArray Noise(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after a few steps,
        // and deflate would find the pattern.
        c = char(x >> 24);
    }
    return bytes;
}
}  // namespace

// A write that fails while an entry is being finished ends the entry and the
// archive at once: the entry is never deflated again, and the archive's end
// (also from its destructor) returns, failing, with no directory written.
TEST(ZipWriter, AWriteThatFailsWhileAnEntryEndsEndsTheArchive) {
    // 200000 bytes of noise stay near that size when deflated, so each of the three rooms runs out
    // before the entry is whole, at an early, a middle or a late point.
    for (const qint64 room : {qint64(100), qint64(70000), qint64(150000)}) {
        TFillingDevice out(room);
        out.open(QIODevice::WriteOnly);
        TXLSZipArchive a;
        a.BeginWrite(out);
        QIODevice* s = a.BeginEntry("xl/worksheets/sheet1.xml");
        s->write(Noise(200000));
        // The result of the write above is not looked at; wherever the device first refused,
        // ending the entry has to report it.
        EXPECT_THROW(a.EndEntry(s), Exception) << room;
        // The archive fails to end rather than get a directory over the broken entry.
        EXPECT_THROW(a.Close(), Exception) << room;
        EXPECT_NO_THROW(a.Close()) << room;  // it ended once: nothing is left to write
    }
}

namespace {
// The stored bytes of each entry of an archive.
QList<QByteArray> StoredBytes(QByteArray zip) {
    QBuffer b(&zip);
    b.open(QIODevice::ReadOnly);
    TXLSZipArchive a;
    a.LoadFromStream(b);
    QList<QByteArray> out;
    for (int i = 0; i < a.Count(); ++i) {
        (void)a.ReadEntry(a.GetItems(i)->Name);  // reads the local header
        // Takes the compressed data without its header, so entries of different names can be
        // compared byte by byte.
        out.append(zip.mid(qsizetype(a.GetItems(i)->DataOffset), qsizetype(a.GetItems(i)->CompressedSize)));
    }
    return out;
}
}  // namespace

// Entries share one zlib state, reset between them: an entry deflates to the
// same bytes wherever it stands, and one read after an entry left half read or
// broken reads whole.
TEST(ZipArchive, EntriesOneAfterAnotherAreAsIfEachWereFirst) {
    // Noise, a long run and repeated text give deflate both literals and matches to code. The
    // larger y goes between the two copies of x, so anything left over from it would change the
    // second copy.
    const QByteArray x = Noise(3000) + QByteArray(5000, 'x') + kText, y = kText + Noise(90000);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        TXLSZipArchive a;
        a.BeginWrite(out);
        a.AddBytes("x1", x);
        QIODevice* s = a.BeginEntry("y");
        s->write(y);
        a.EndEntry(s);
        a.AddBytes("x2", x);
        a.Close();
    }
    QBuffer alone;
    alone.open(QIODevice::WriteOnly);
    {
        TXLSZipArchive a;
        a.BeginWrite(alone);
        a.AddBytes("x", x);
        a.Close();
    }
    const QList<QByteArray> stored = StoredBytes(out.data());
    ASSERT_EQ(stored.size(), 3);
    // The first entry and the same content in an archive of its own must agree, so neither name
    // nor neighbours affect the bytes.
    EXPECT_EQ(stored[0], StoredBytes(alone.data()).at(0));
    EXPECT_EQ(stored[2], stored[0]);

    TEntry broken = Deflated("broken", y);
    // Inverts one byte in the middle while sizes and CRC stay those of the intact data, so the
    // damage shows either as an invalid stream or as a wrong checksum.
    broken.Data[broken.Data.size() / 2] = char(~broken.Data[broken.Data.size() / 2]);
    QByteArray zip = Build({Deflated("y", y), broken, Deflated("x", x)});
    QBuffer b(&zip);
    b.open(QIODevice::ReadOnly);
    TXLSZipArchive a;
    a.LoadFromStream(b);
    {
        // Dropped after 100 of 91000 bytes, which leaves inflating in mid-stream when the next
        // entry is opened.
        auto half = a.OpenEntry("y");
        char buf[100];
        EXPECT_EQ(half->read(buf, sizeof buf), 100);
    }
    EXPECT_THROW(a.ReadEntry("broken"), Exception);
    EXPECT_EQ(a.ReadEntry("x"), x);
    // The entry given up halfway reads from its start again, after both a failure and a good read.
    EXPECT_EQ(a.ReadEntry("y"), y);
}

namespace {

// The entries of an archive as Python's zipfile lists them after testing
// each: "name:size" apart by blanks.
QByteArray PythonListing(const QByteArray& zip) {
    testsupport::TempDir dir;
    sstest::WriteFile(dir.File("a.zip"), zip);
    return sstest::RunPython({"-c",
                              "import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; "
                              "print(' '.join(i.filename + ':' + str(i.file_size) for i in z.infolist()))",
                              dir.File("a.zip")})
        .trimmed();
}

}  // namespace

// The archive interface: entries named whole or by folder and name, written
// whole or through a stream, read back through the interface and by Python.
TEST(ZipInterface, FolderAndNameEntriesThatPythonReads) {
    const QByteArray data = kText, big = Noise(70000);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    TXLSZipArchiveIntfXLS xls;
    // The calls go through the base class, so the test covers the interface and not just the
    // concrete type.
    TXLSZipArchiveIntf& zip = xls;
    zip.OpenWrite(out);
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    source.seek(source.size());  // read again from its start
    // Both names carry slashes at the joint; a single one remains and the leading one is not
    // stored, giving "xl/styles.xml". The source is left read, so the next call has to rewind it
    // as well.
    zip.AddEntry("/xl/", "/styles.xml", source);
    zip.AddEntry("xl/worksheets/sheet1.xml", source);
    zip.AddEntry("/root.xml", data);
    zip.AddEntry("", "empty.bin", QByteArray());
    QIODevice* s = zip.CreateEntry("[Content_Types].xml");
    s->write(big);
    zip.CloseEntry(s);
    s = zip.CreateEntry("docProps/", "/app.xml");
    // The refusal leaves the open entry as it was: the write and the proper CloseEntry that follow
    // still succeed.
    EXPECT_EQ(testsupport::ExceptionMessage([&] { zip.CloseEntry(&source); }), "Stream is not TCompressionStream");
    s->write(data);
    zip.CloseEntry(s);
    EXPECT_EQ(testsupport::ExceptionMessage([&] { zip.AddEntry("XL", "Styles.XML", data); }),
              "Duplicate file \"XL/Styles.XML\" in Zip");
    zip.Close();

    const QStringList names{"xl/styles.xml", "xl/worksheets/sheet1.xml", "root.xml",
                            "empty.bin",     "[Content_Types].xml",      "docProps/app.xml"};
    out.seek(0);
    TXLSZipArchiveIntfXLS back;
    back.OpenRead(out);
    ASSERT_EQ(back.GetCount(), int(names.size()));
    for (int i = 0; i < back.GetCount(); ++i)
        EXPECT_EQ(back.EntryName(i), names[i]);
    EXPECT_EQ(back.IndexOf("DOCPROPS/APP.XML"), 5);
    EXPECT_EQ(back.EntrySize(4), big.size());
    EXPECT_EQ(back.OpenEntry("xl/worksheets/sheet1.xml")->readAll(), data);
    EXPECT_EQ(back.ReadEntry("[content_types].xml"), big);
    EXPECT_EQ(testsupport::ExceptionMessage([&] { back.OpenEntry("nope.xml"); }), "Can not find file nope.xml in ZIP");
    // An entry read by itself, in pieces.
    TXLSZipFile& entry = *back.Archive().GetItems(4);
    // An entry taken from the archive is not open by itself; Read before OpenRead throws.
    EXPECT_EQ(testsupport::ExceptionMessage([&] {
                  char c;
                  entry.Read(&c, 1);
              }),
              "ZIP file is not open");
    entry.OpenRead();
    QByteArray pieces;
    // 4095 does not divide 70000: 17 full reads give 69615 bytes, an 18th gives 385, and the next
    // returns 0 and ends the loop.
    char buf[4095];
    for (qint64 n; (n = entry.Read(buf, sizeof buf)) > 0;)
        pieces.append(buf, n);
    entry.CloseRead();
    EXPECT_EQ(pieces, big);

    EXPECT_EQ(PythonListing(out.data()),
              "xl/styles.xml:1000 xl/worksheets/sheet1.xml:1000 root.xml:1000 empty.bin:0 "
              "[Content_Types].xml:70000 docProps/app.xml:1000");
}

// The entry names a whole name splits into, and a folder and a name join into.
TEST(ZipInterface, SplitAndJoinEntryNames) {
    // The split is at the last '/'. In the "/styles.xml" row the folder is empty and the name
    // keeps its slash, which joining then drops; it is the one row where Joined differs from
    // Whole.
    const struct {
        const char* Whole;
        const char* Folder;
        const char* Name;
        const char* Joined;
    } cases[] = {
        {"xl/worksheets/sheet1.xml", "xl/worksheets", "sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"[Content_Types].xml", "", "[Content_Types].xml", "[Content_Types].xml"},
        {"/styles.xml", "", "/styles.xml", "styles.xml"},
        {"_rels/.rels", "_rels", ".rels", "_rels/.rels"},
        {"xl/", "xl", "", "xl/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Whole);
        QString folder, name;
        TXLSZipArchiveIntf::SplitEntryName(QString::fromUtf8(c.Whole), folder, name);
        EXPECT_EQ(folder, QString::fromUtf8(c.Folder));
        EXPECT_EQ(name, QString::fromUtf8(c.Name));
        EXPECT_EQ(TXLSZipArchiveIntf::JoinEntryName(folder, name), QString::fromUtf8(c.Joined));
    }
    // A leading slash of the folder is kept when joining, unlike one in front of a name without a
    // folder.
    EXPECT_EQ(TXLSZipArchiveIntf::JoinEntryName("/xl/", "/styles.xml"), "/xl/styles.xml");
}

// The interface in the manner of the platform's zip class: entries written
// through a memory stream and read back whole; an archive without entries
// keeps its end record at the start.
TEST(ZipInterface, SystemArchiveHoldsEntriesInMemory) {
    const QByteArray data = kText, big = Noise(70000);
    for (const bool withEntries : {true, false}) {
        SCOPED_TRACE(withEntries);
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        TXLSZipArchiveIntfSystem zip;
        zip.OpenWrite(out);
        if (withEntries) {
            QIODevice* s = zip.CreateEntry("xl/", "/styles.xml");
            // Only one entry can be open at a time here. The failed call leaves the first one
            // usable, as the write and CloseEntry below show.
            EXPECT_EQ(testsupport::ExceptionMessage([&] { zip.CreateEntry("other.xml"); }), "There is an active zip");
            QBuffer foreign;
            EXPECT_EQ(testsupport::ExceptionMessage([&] { zip.CloseEntry(&foreign); }),
                      "Stream is not TCompressionStream");
            s->write(big);
            zip.CloseEntry(s);
            QBuffer source;
            source.setData(data);
            source.open(QIODevice::ReadOnly);
            // Starts away from 0 so that the listing's size of 1000, not 990, proves the source is
            // read from its start.
            source.seek(10);
            zip.AddEntry("docProps/app.xml", source);
            zip.CloseEntry(zip.CreateEntry("empty.bin"));
        }
        zip.Close();
        // With entries the file starts with a local header; without any, the end record is all
        // there is and stands first.
        EXPECT_EQ(out.data().left(4), withEntries ? QByteArray("PK\x03\x04") : QByteArray("PK\x05\x06"));

        EXPECT_EQ(PythonListing(out.data()),
                  withEntries ? "xl/styles.xml:70000 docProps/app.xml:1000 empty.bin:0" : "");

        out.seek(0);
        TXLSZipArchiveIntfSystem back;
        back.OpenRead(out);
        ASSERT_EQ(back.GetCount(), withEntries ? 3 : 0);
        if (withEntries) {
            EXPECT_EQ(back.IndexOf("DOCPROPS/APP.XML"), 1);
            EXPECT_EQ(back.EntryName(0), "xl/styles.xml");
            EXPECT_EQ(back.EntrySize(0), big.size());
            const std::unique_ptr<QIODevice> entry = back.OpenEntry("docprops/app.xml");
            EXPECT_EQ(entry->size(), data.size());
            EXPECT_EQ(entry->readAll(), data);
            EXPECT_EQ(back.ReadEntry("xl/styles.xml"), big);
        }
        EXPECT_EQ(testsupport::ExceptionMessage([&] { back.OpenEntry("nope.xml"); }),
                  "Can not find file nope.xml in ZIP");
        back.Close();
    }
}

// The two headers field by field, as Python's zipfile lays them out, and read
// back; bytes without the signature are no header.
TEST(ZipRecords, FieldsStandWhereZipfileReadsThem) {
    // Nearly every field gets a value of its own, so two fields swapped or shifted would show in
    // Python's output.
    TLocalFile local;
    // zipfile reads the version word as two bytes, so 0x0314 is listed as 20 and 3. DosTime is
    // listed as two halves, low one first: 0x00050006 gives 6, then 5.
    local.VersionNeeded = 0x0314, local.Flags = 0x0800, local.Method = 8, local.DosTime = 0x00050006;
    local.CRC32 = 0x11223344, local.CompressedSize = 1000, local.UncompressedSize = 2000;
    local.NameLength = 7, local.ExtraLength = 9;
    TCentralDirectoryFile central;
    central.VersionMadeBy = 0x0315, central.VersionNeeded = 0x0014, central.Flags = 1, central.Method = 0;
    central.DosTime = 0x00070008, central.CRC32 = 0xAABBCCDD, central.CompressedSize = 11;
    central.UncompressedSize = 12, central.NameLength = 13, central.ExtraLength = 14, central.CommentLength = 15;
    // The external attributes are not set here and come out as 32, the value the header writes by
    // itself. The offset 0x01020304 is listed as 16909060.
    central.DiskNumberStart = 16, central.InternalAttributes = 17, central.LocalHeaderOffset = 0x01020304;
    const QByteArray l = local.Bytes(), c = central.Bytes();
    // struct.unpack accepts only the exact length, so a wrong size is caught here before Python is
    // asked.
    ASSERT_EQ(l.size(), TLocalFile::FixedSize);
    ASSERT_EQ(c.size(), TCentralDirectoryFile::FixedSize);
    // The headers travel as hex because they contain NUL bytes, which a command-line argument
    // cannot carry.
    const QByteArray py =
        sstest::RunPython({"-c",
                           "import zipfile,struct,sys; "
                           "print(struct.unpack(zipfile.structFileHeader, bytes.fromhex(sys.argv[1]))); "
                           "print(struct.unpack(zipfile.structCentralDir, bytes.fromhex(sys.argv[2])))",
                           QString::fromLatin1(l.toHex()), QString::fromLatin1(c.toHex())});
    EXPECT_EQ(py.trimmed(),
              "(b'PK\\x03\\x04', 20, 3, 2048, 8, 6, 5, 287454020, 1000, 2000, 7, 9)\n"
              "(b'PK\\x01\\x02', 21, 3, 20, 0, 1, 0, 8, 7, 2864434397, 11, 12, 13, 14, 15, 16, 17, 32, 16909060)");

    TLocalFile l2;
    ASSERT_TRUE(l2.Read(l.constData()));
    EXPECT_EQ(l2.Bytes(), l);
    TCentralDirectoryFile c2;
    ASSERT_TRUE(c2.Read(c.constData()));
    EXPECT_EQ(c2.Bytes(), c);
    EXPECT_FALSE(l2.Read(c.constData()));
    // Read gets a pointer without a length, so the shorter local header is filled up to the size
    // of a central one; otherwise reading could run past its end. The reverse case above needs no
    // filling, as the central header is the longer.
    const QByteArray padded = l + QByteArray(TCentralDirectoryFile::FixedSize - TLocalFile::FixedSize, '\0');
    EXPECT_FALSE(c2.Read(padded.constData()));
}
