// Compound files: what the writer makes reads back whole, xlrd's own reader
// agrees, and damaged files fail with a clear error instead of a crash.
#include "XlsTestUtil.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_CompoundFile5.h"
#include "spreadsheet/xls/BIFF_Crypt5.h"
#include "spreadsheet/xls/BIFF_Stream5.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

namespace {

// Streams made with different seeds differ from their first byte on, so one stream read in place
// of another is noticed.
QByteArray Pattern(int size, int seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed) & 0xFF);
    return b;
}

// Low byte first. The casts to uint8_t keep a byte of 0x80 or more from spreading its sign over
// the higher bits.
uint32_t Get32(const QByteArray& b, int at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

void Set32(QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A file with streams on both sides of the mini-stream cutoff and a storage.
TCompoundFile Sample() {
    // The cutoff is 4096 bytes: the streams of 9000 and 4096 bytes get ordinary sectors, those of
    // 300 and 4095 go into the mini stream, and the empty one needs no sector at all. With the
    // root this makes 8 directory entries.
    TCompoundFile f;
    f.Root().AddStream(QStringLiteral("Workbook"), Pattern(9000, 1));
    f.Root().AddStream(QStringLiteral("\x05SummaryInformation"), Pattern(300, 2));
    f.Root().AddStream(QStringLiteral("Empty"), QByteArray());
    TCompoundEntry* s = f.Root().AddStorage(QStringLiteral("_VBA_PROJECT_CUR"));
    s->AddStream(QStringLiteral("PROJECT"), Pattern(4095, 3));
    s->AddStorage(QStringLiteral("VBA"))->AddStream(QStringLiteral("dir"), Pattern(4096, 4));
    return f;
}

// Children are looked up by name, so their order may differ between the trees. Equal counts
// together with a match for each name leave no room for an extra child. A failed ASSERT ends this
// level only; the callers go on.
void ExpectSameTree(const TCompoundEntry& a, const TCompoundEntry& b) {
    ASSERT_EQ(a.Children.size(), b.Children.size()) << a.Name.toStdString();
    for (const auto& c : a.Children) {
        const TCompoundEntry* o = b.Find(c->Name);
        ASSERT_NE(o, nullptr) << c->Name.toStdString();
        EXPECT_EQ(o->Type, c->Type);
        EXPECT_EQ(o->Data, c->Data) << c->Name.toStdString();
        ExpectSameTree(*c, *o);
    }
}

}  // namespace

TEST(CompoundFile, TreeReadsBackWhole) {
    const TCompoundFile f = Sample();
    const QByteArray bytes = f.SaveToBytes();
    // The writer fills up the last sector, so the file is a whole number of 512-byte sectors.
    EXPECT_EQ(bytes.size() % 512, 0);
    TCompoundFile g;
    g.LoadFromBytes(bytes);
    ExpectSameTree(f.Root(), g.Root());
}

TEST(CompoundFile, SizesAroundSectorAndCutoffEdges) {
    // Many entries (several directory sectors) and sizes at every edge.
    TCompoundFile f;
    // The edges are the mini sector of 64 bytes, the sector of 512 and the cutoff of 4096. Three
    // streams of each size make 36 entries and the root; at 4 entries to a sector the directory
    // needs 10 sectors.
    const int sizes[] = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 70000};
    int n = 0;
    for (int size : sizes)
        for (int k = 0; k < 3; ++k)
            f.Root().AddStream(QStringLiteral("s%1_%2").arg(size).arg(k), Pattern(size, n++));
    TCompoundFile g;
    g.LoadFromBytes(f.SaveToBytes());
    ExpectSameTree(f.Root(), g.Root());
}

TEST(CompoundFile, LargeFileNeedsAllocationExtensionSectors) {
    // More than 109 allocation sectors: the header's list goes on in extension sectors.
    TCompoundFile f;
    // 8 MiB are 16384 sectors. An allocation sector holds 128 entries, so the stream alone needs
    // 128 of them, more than the 109 the header has room for.
    f.Root().AddStream(QStringLiteral("Workbook"), Pattern(8 * 1024 * 1024, 7));
    const QByteArray bytes = f.SaveToBytes();
    // The header keeps the number of allocation sectors at offset 44 and the number of extension
    // sectors at 72.
    EXPECT_GT(Get32(bytes, 44), 109u);
    EXPECT_GE(Get32(bytes, 72), 1u);
    TCompoundFile g;
    g.LoadFromBytes(bytes);
    EXPECT_EQ(g.Root().Find(QStringLiteral("Workbook"))->Data, f.Root().Find(QStringLiteral("Workbook"))->Data);
}

TEST(CompoundFile, XlrdReadsWhatWeWrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.bin"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(Sample().SaveToBytes());
    // Closed before Python starts, so that the bytes are in the file and not in QFile's buffer.
    out.close();
    // The names are printed escaped, so the control character in front of SummaryInformation comes
    // out as the four characters \x05, which is what the expected text holds.
    const QByteArray got = RunPython(
        {QStringLiteral("-c"),
         QStringLiteral(
             "import sys, hashlib\n"
             "from xlrd import compdoc\n"
             "d = compdoc.CompDoc(open(sys.argv[1], 'rb').read(), logfile=open('/dev/null', 'w'))\n"
             "for n in ('Workbook', '\\x05SummaryInformation', '_VBA_PROJECT_CUR/PROJECT', "
             "'_VBA_PROJECT_CUR/VBA/dir'):\n"
             "    print(n.encode('unicode_escape').decode(), hashlib.md5(d.get_named_stream(n)).hexdigest())\n"),
         path});
    // Sample gives the same contents on each call, so this tree can stand for the one that was
    // written.
    const TCompoundFile f = Sample();
    auto md5 = [](const QByteArray& b) {
        return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex());
    };
    const TCompoundEntry* vba = f.Root().Find(QStringLiteral("_VBA_PROJECT_CUR"));
    const QString expected =
        QStringLiteral(
            "Workbook %1\n\\x05SummaryInformation %2\n_VBA_PROJECT_CUR/PROJECT %3\n_VBA_PROJECT_CUR/VBA/dir %4\n")
            .arg(md5(f.Root().Find(QStringLiteral("Workbook"))->Data),
                 md5(f.Root().Find(QStringLiteral("\x05SummaryInformation"))->Data),
                 md5(vba->Find(QStringLiteral("PROJECT"))->Data),
                 md5(vba->Find(QStringLiteral("VBA"))->Find(QStringLiteral("dir"))->Data));
    EXPECT_EQ(QString::fromUtf8(got), expected);
}

// A record stream written where it lies in the container image (after the
// header's room) gives the image the copied stream gives: streams below the
// mini-stream cutoff padded, around the sector edges, with the many allocation
// sectors of a large stream, beside kept small streams and storages, and
// encrypted; a kept stream of sectors of its own goes first, so that stream is
// copied as before.
TEST(CompoundFile, StreamWrittenInPlaceMakesTheSameImage) {
    struct TCase {
        int Size;
        bool BigExtra;
        bool Encrypted;
    };
    // The sizes lie below, on and above the cutoff, and the last one needs extension sectors for
    // its allocation list.
    const TCase cases[] = {{8, false, false},    {4095, false, false},           {4096, false, false},
                           {4097, false, false}, {70000, false, false},          {70000, true, false},
                           {70000, false, true}, {8 * 1024 * 1024, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Size);
        // Records of varying length, the last one cut to the size.
        QByteArray records;
        // The ids alternate between 0x0203 and 0x027E, with bodies of 0 to 36 bytes, so the low
        // length byte is enough and the high one stays 0. For size 8 the first record takes 4
        // bytes and the second is cut after its header.
        for (int i = 0; records.size() < c.Size; ++i) {
            const QByteArray body = Pattern(i % 37, i);
            records.append(char(i % 2 ? 0x7E : 0x03));
            records.append(char(0x02));
            records.append(char(body.size()));
            records.append('\0');
            records.append(body);
        }
        records.truncate(c.Size);
        TXLSStream copied, inPlace;
        copied.CreateWrite(6);
        // The second argument keeps the room in front of the records that lets the image be made
        // around them.
        inPlace.CreateWrite(6, true);
        copied.WriteRaw(records);
        // Written in two parts, so the write position has to carry on from one call to the next,
        // past the room in front.
        inPlace.WriteRaw(records.left(c.Size / 2));
        inPlace.WriteRaw(records.mid(c.Size / 2));
        EXPECT_EQ(inPlace.WritePos(), copied.WritePos());
        if (c.Encrypted) {
            QByteArray filePass(6, '\0');
            // One FILEPASS body serves both streams. They are enciphered with the same key that
            // way, and their images can be compared byte for byte.
            TXLSCrypt().MakeFilePass(filePass, QStringLiteral("pw"));
            ASSERT_TRUE(copied.VerifyPassword(filePass, QStringLiteral("pw")));
            ASSERT_TRUE(inPlace.VerifyPassword(filePass, QStringLiteral("pw")));
            copied.EncryptStream();
            inPlace.EncryptStream();
        }
        // The kept objects have to be in place before the images are made, since they take part in
        // the layout of the sectors.
        for (TXLSStream* s : {&copied, &inPlace}) {
            TCompoundEntry& root = s->ExtraObjects().Root();
            root.AddStream(QStringLiteral("\x05SummaryInformation"), Pattern(300, 2));
            root.AddStorage(QStringLiteral("ObjectPool"))->AddStream(QStringLiteral("Ole"), Pattern(20, 3));
            if (c.BigExtra)
                root.AddStream(QStringLiteral("_VBA_PROJECT"), Pattern(5000, 4));
        }
        const QByteArray expected = copied.ContainerBytes();
        const QByteArray got = inPlace.FlushToTarget();
        // Compared as a truth value, so a difference does not print images of up to 8 MiB.
        EXPECT_TRUE(got == expected);
        TCompoundFile g;
        g.LoadFromBytes(got);
        const TCompoundEntry* w = g.Root().Find(QStringLiteral("Workbook"));
        ASSERT_NE(w, nullptr);
        // Only the first Size bytes are compared, because a stream below the cutoff is padded and
        // reads back longer than it was written.
        EXPECT_TRUE(w->Data.left(c.Size) == copied.Data());
    }
}

TEST(CompoundFile, DamagedFilesFailCleanly) {
    const QByteArray good = Sample().SaveToBytes();
    // Offset 48 of the header names the first directory sector, and offset 76 the first allocation
    // sector.
    const uint32_t dirStart = Get32(good, 48);
    const uint32_t fatSector = Get32(good, 76);
    // Sector n starts at 512 + 512 * n, as the header takes the first 512 bytes. The allocation
    // entry of a sector lies 4 * n bytes into the table, which the two directory chain cases use.
    const int fatAt = int(512 + 512 * fatSector);
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        const char* message;
    } cases[] = {
        {"empty", [](QByteArray& b) { b.clear(); }, "too short"},
        {"no signature", [](QByteArray& b) { b[0] = 'X'; }, "signature"},
        {"sector size", [](QByteArray& b) { b[30] = 10; }, "sector size"},
        {"truncated in the middle", [](QByteArray& b) { b.truncate(b.size() / 2); }, ""},
        {"truncated by one byte", [](QByteArray& b) { b.chop(1); }, ""},
        {"allocation sector out of range", [](QByteArray& b) { Set32(b, 76, 0x00FFFFFF); }, "out of range"},
        {"directory chain loops", [&](QByteArray& b) { Set32(b, fatAt + 4 * int(dirStart), dirStart); }, "loops"},
        {"directory chain leaves the file", [&](QByteArray& b) { Set32(b, fatAt + 4 * int(dirStart), 0x7FFFFF); },
         "out of range"},
        {"stream larger than the file",
         [&](QByteArray& b) {
             // The root's first child slot holds a stream; give it a huge size.
             for (int e = 1; e < 8; ++e) {
                 // Directory entries are 128 bytes long, with the type at 66 and the size at 120.
                 // Entries 4 to 7 lie in the second directory sector, which is reached here by
                 // running on past the first, so the two must be neighbours in the file.
                 const int at = 512 + 512 * int(dirStart) + 128 * e;
                 // Type 2 is a stream. Only streams of 4096 bytes or more are changed: those lie
                 // in ordinary sectors, here the ones of 9000 and 4096 bytes.
                 if (uint8_t(b[at + 66]) == 2 && Get32(b, at + 120) >= 4096)
                     Set32(b, at + 120, 0x7FFFFFF0);
             }
         },
         "larger than the file"},
        {"sibling links loop",
         [&](QByteArray& b) {
             const int at = 512 + 512 * int(dirStart) + 128 * 1;
             Set32(b, at + 68, 1);  // entry 1 is its own left sibling
         },
         "linked twice"},
        {"child out of range", [&](QByteArray& b) { Set32(b, 512 + 512 * int(dirStart) + 76, 5000); }, "out of range"},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so that one fault cannot hide behind another.
        QByteArray b = good;
        c.damage(b);
        TCompoundFile f;
        try {
            f.LoadFromBytes(b);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& e) {
            // An empty expected text is contained in every message, so the two truncated cases ask
            // only that an Exception is thrown.
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << c.name << ": " << e.Message().toStdString();
        }
    }
}

// The workbook stream is read in place where its sectors follow one another,
// else gathered; either way the same bytes, and damage fails as it did.
namespace {

// Marks the last sector of a chain in the allocation table.
constexpr uint32_t EndOfChainSect = 0xFFFFFFFE;

// Workbooks made by real programs: xlwt (ROWS rows of numbers and texts) or
// Gnumeric's ssconvert (one text cell, as BIFF8 or BIFF5).
QByteArray PeerWorkbook(const QString& kind, int rows = 0) {
    // The directory is removed with this object, so the file has to be read before the function
    // returns. The script needs xlwt, or ssconvert for the other kinds. With xlwt the odd columns
    // hold texts numbered across the rows: row 599, column 5 is 599 * 6 + 5, text 3599.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    RunPython(
        {QStringLiteral("-c"),
         QStringLiteral("import sys, subprocess\n"
                        "kind, path, rows = sys.argv[1], sys.argv[2], int(sys.argv[3])\n"
                        "if kind == 'xlwt':\n"
                        "    import xlwt\n"
                        "    wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet('Data')\n"
                        "    for r in range(rows):\n"
                        "        for c in range(6):\n"
                        "            ws.write(r, c, 'text %d' % (r * 6 + c) if c % 2 else r * 1.25 + c)\n"
                        "    wb.save(path)\n"
                        "else:\n"
                        "    csv = path + '.csv'\n"
                        "    open(csv, 'w').write('tiny\\n')\n"
                        "    subprocess.run(['ssconvert', '-T', 'Gnumeric_Excel:' + kind, csv, path], check=True,\n"
                        "                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)\n"),
         kind, path, QString::number(rows)});
    return ReadFileBytes(path);
}

// The MD5 of a stream as xlrd's compound-file reader gives it.
QString XlrdStreamMd5(const QByteArray& file, const QString& stream) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.bin"));
    QFile out(path);
    // An EXPECT, since an ASSERT returns without a value and does not compile in a function that
    // returns one.
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    return QString::fromUtf8(
               RunPython({QStringLiteral("-c"),
                          QStringLiteral("import sys, hashlib\n"
                                         "from xlrd import compdoc\n"
                                         "d = compdoc.CompDoc(open(sys.argv[1], 'rb').read(), "
                                         "logfile=open('/dev/null', 'w'))\n"
                                         "print(hashlib.md5(d.get_named_stream(sys.argv[2])).hexdigest())\n"),
                          path, stream}))
        .trimmed();
}

QString Md5(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex());
}

// Compares addresses, not contents: true if the view lies wholly inside the buffer of the other
// array.
bool PointsInto(const QByteArray& view, const QByteArray& bytes) {
    return view.constData() >= bytes.constData() && view.constData() + view.size() <= bytes.constData() + bytes.size();
}

// A stream's bytes: its Data, or where it lies in the file when read in place.
QByteArray StreamBytes(const TCompoundEntry& e, const QByteArray& file) {
    // A copied stream has no pieces and an in-place one has empty Data, so the same call serves
    // both. The pieces are offsets and sizes in the file and must be joined in their order, which
    // is the stream's and not always the file's.
    QByteArray out = e.Data;
    for (const auto& [offset, size] : e.Pieces)
        out.append(file.mid(offset, size));
    return out;
}

// The allocation table and the chain of the "Workbook" stream of a file with
// 512-byte sectors and at most 109 allocation sectors.
struct TLayout {
    std::vector<uint32_t> FatAt;  // file offset of each allocation sector
    std::vector<uint32_t> Chain;  // the workbook's sectors
    uint32_t Size = 0;

    // Reads the file by itself, without TCompoundFile, so the damage done with its offsets does
    // not rest on the code under test. FatAt has to be filled first, because following the
    // directory chain already looks sectors up in it.
    explicit TLayout(const QByteArray& b) {
        // The upper half of this dword is the word at offset 30; a shift of 9 means sectors of 1
        // << 9 = 512 bytes.
        EXPECT_EQ(Get32(b, 28) >> 16, 9u);  // sector shift
        const uint32_t fatCount = Get32(b, 44);
        EXPECT_LE(fatCount, 109u);
        for (uint32_t i = 0; i < fatCount; ++i)
            FatAt.push_back(512 + 512 * Get32(b, int(76 + 4 * i)));
        const QString name = QStringLiteral("Workbook");
        for (uint32_t d = Get32(b, 48); d != EndOfChainSect; d = Fat(b, d))
            for (int e = 0; e < 4; ++e) {
                const int at = int(512 + 512 * d) + 128 * e;
                QString n;
                // The length at offset 64 is in bytes and includes the closing zero character. For
                // Workbook it is 18, so k runs from 0 to 14 and gives 8 characters.
                for (int k = 0; k + 2 < int(uint8_t(b[at + 64])); k += 2)
                    n.append(QChar(uint16_t(uint8_t(b[at + k]) | uint8_t(b[at + k + 1]) << 8)));
                if (n == name && b[at + 66] == 2) {
                    Size = Get32(b, at + 120);
                    for (uint32_t s = Get32(b, at + 116); s != EndOfChainSect; s = Fat(b, s))
                        Chain.push_back(s);
                }
            }
    }
    // An allocation sector covers 128 sectors with 4 bytes each: the entry of sector 130 is in the
    // second one, 8 bytes in.
    int FatEntry(uint32_t sector) const { return int(FatAt[sector / 128] + 4 * (sector % 128)); }
    uint32_t Fat(const QByteArray& b, uint32_t sector) const { return Get32(b, FatEntry(sector)); }
};

// The same file with the workbook's second and third sectors swapped in the
// file and its chain mended: a valid file whose stream is not contiguous.
QByteArray Fragmented(const QByteArray& file) {
    QByteArray b = file;
    const TLayout l(b);
    // Four sectors are the least that leave a run on both sides of the two swapped ones.
    EXPECT_GE(l.Chain.size(), 4u);
    std::vector<uint32_t> chain = l.Chain;
    const int a = int(512 + 512 * chain[1]), c = int(512 + 512 * chain[2]);
    // A copy is needed, as the next line writes over these bytes.
    const QByteArray first = b.mid(a, 512);
    b.replace(a, 512, b.mid(c, 512));
    b.replace(c, 512, first);
    std::swap(chain[1], chain[2]);
    // Links the chain again in its new order. Sectors 2, 3, 4, 5 become 2, 4, 3, 5: entry 2 now
    // names 4, entry 4 names 3 and entry 3 names 5. The contents moved along, so the stream's
    // bytes stay the same.
    for (size_t i = 0; i < chain.size(); ++i)
        Set32(b, l.FatEntry(chain[i]), i + 1 < chain.size() ? chain[i + 1] : EndOfChainSect);
    return b;
}

// Gives the error as text, so that the two ways of reading can be compared. An empty list reads
// every stream as a copy.
QString LoadError(const QByteArray& bytes, const QStringList& inPlace) {
    try {
        TCompoundFile f;
        f.LoadFromBytes(bytes, inPlace);
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("no error");
}

}  // namespace

TEST(CompoundFileInPlace, ContiguousAndFragmentedWorkbooksGiveTheSameStream) {
    const QByteArray book = PeerWorkbook(QStringLiteral("xlwt"), 600);
    const QByteArray broken = Fragmented(book);
    ASSERT_NE(broken, book);
    const QString md5 = XlrdStreamMd5(book, QStringLiteral("Workbook"));
    EXPECT_EQ(XlrdStreamMd5(broken, QStringLiteral("Workbook")), md5);  // a valid file to xlrd too
    for (const QByteArray* bytes : {&book, &broken}) {
        TCompoundFile copied, inPlace;
        copied.LoadFromBytes(*bytes);
        // The name is given in lower case and still has to match the stream Workbook.
        inPlace.LoadFromBytes(*bytes, {QStringLiteral("workbook")});
        const TCompoundEntry* a = copied.Root().Find(QStringLiteral("Workbook"));
        const TCompoundEntry* b = inPlace.Root().Find(QStringLiteral("Workbook"));
        EXPECT_EQ(Md5(a->Data), md5);
        EXPECT_TRUE(a->Pieces.empty());
        // A stream read in place leaves Data empty and is described by its pieces alone.
        EXPECT_TRUE(b->Data.isEmpty());
        EXPECT_EQ(Md5(StreamBytes(*b, *bytes)), md5);
        // The two sectors swapped split the stream into four runs of the file.
        EXPECT_EQ(b->Pieces.size(), bytes == &book ? 1u : 4u);
    }
    // The cells read from either file are the same.
    TDump dumps[2];
    for (int i = 0; i < 2; ++i) {
        TTestModel m;
        TBIFF5 root(*m.Manager);
        root.ReadFromStream(i == 0 ? book : broken);
        dumps[i] = DumpModel(*m.Manager);
    }
    ASSERT_EQ(dumps[0].Sheets.size(), 1u);
    // 600 rows of 6 cells.
    EXPECT_EQ(dumps[0].Sheets[0].size(), 3600u);
    EXPECT_EQ(dumps[0].Sheets[0].at({599, 5}).Value, QStringLiteral("text 3599"));
    EXPECT_TRUE(dumps[0].Sheets == dumps[1].Sheets);
}

TEST(CompoundFileInPlace, ShortLastSectorServesAsFarAsItGoes) {
    // Header, allocation sector 0, directory sector 1, then the stream from
    // sector 2 on, its last sector cut short where the stream ends.
    const QByteArray data = Pattern(5000, 9);
    // The header and the first two sectors; the stream is appended later and so begins at 1536,
    // where sector 2 starts.
    QByteArray b(512 * 3, '\0');
    const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i)
        b[i] = char(signature[i]);
    // The header fields that follow set sectors of 512 bytes (shift 9) and mini sectors of 64
    // (shift 6), one allocation sector, the directory at sector 1 and the cutoff at 4096. There is
    // neither a mini allocation table nor an extension sector, so both of their starts hold the
    // end mark.
    Set32(b, 24, 0x0003003E);
    Set32(b, 28, 0x0009FFFE);
    Set32(b, 32, 6);
    Set32(b, 44, 1);
    Set32(b, 48, 1);
    Set32(b, 56, 4096);
    Set32(b, 60, EndOfChainSect);
    Set32(b, 68, EndOfChainSect);
    for (int i = 0; i < 109; ++i)
        Set32(b, 76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    // Rounded up: 5000 bytes need 10 sectors, the last of them with 5000 - 9 * 512 = 392 bytes.
    const uint32_t sectors = (uint32_t(data.size()) + 511) / 512;
    // Fills the single allocation sector. Entry 0 marks the sector as part of the table itself,
    // entry 1 ends the directory's chain, entries 2 to 10 each name the next sector, entry 11 ends
    // the stream and the rest are free.
    for (uint32_t s = 0; s < 128; ++s) {
        uint32_t v = 0xFFFFFFFF;
        if (s == 0)
            v = 0xFFFFFFFD;
        else if (s == 1)
            v = EndOfChainSect;
        else if (s < 2 + sectors)
            v = s + 1 < 2 + sectors ? s + 1 : EndOfChainSect;
        Set32(b, 512 + 4 * int(s), v);
    }
    // Writes one directory entry into sector 1, which starts at 1024. Only the low byte of each
    // character is stored, which is enough for these ASCII names; the high bytes stay 0. The name
    // length counts the closing zero: 18 for Workbook.
    const auto entry = [&](int slot, const QString& name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
        const int at = 1024 + 128 * slot;
        for (int k = 0; k < name.size(); ++k)
            b[at + 2 * k] = char(name.at(k).unicode());
        b[at + 64] = char((name.size() + 1) * 2);
        b[at + 66] = char(type);
        b[at + 67] = 1;
        Set32(b, at + 68, 0xFFFFFFFF);
        Set32(b, at + 72, 0xFFFFFFFF);
        Set32(b, at + 76, child);
        Set32(b, at + 116, start);
        Set32(b, at + 120, size);
    };
    // The root names entry 1 as its child. It has no mini stream, so its own chain is empty.
    entry(0, QStringLiteral("Root Entry"), 5, 1, EndOfChainSect, 0);
    entry(1, QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 2, uint32_t(data.size()));
    b.append(data);
    // Makes sure that the file does end inside a sector: 1536 + 5000 = 6536, which is 392 past a
    // sector edge.
    ASSERT_NE(b.size() % 512, 0);
    EXPECT_EQ(XlrdStreamMd5(b, QStringLiteral("Workbook")), Md5(data));
    for (const QStringList& inPlace : {QStringList(), QStringList{QStringLiteral("Workbook")}}) {
        TCompoundFile f;
        f.LoadFromBytes(b, inPlace);
        EXPECT_EQ(StreamBytes(*f.Root().Find(QStringLiteral("Workbook")), b), data);
        // Bytes of the stream missing: truncated, read in place or not.
        QByteArray cut = b;
        // One byte less and the stream itself is incomplete, not just its last sector. That has to
        // be an error, also when nothing is copied.
        cut.chop(1);
        EXPECT_TRUE(LoadError(cut, inPlace).contains(QLatin1String("truncated")))
            << LoadError(cut, inPlace).toStdString();
    }
}

TEST(CompoundFileInPlace, MiniStreamWorkbooksFromGnumeric) {
    // A workbook of one cell: Gnumeric puts its record stream in the mini stream.
    for (const auto& [kind, stream] : {std::pair{"excel_biff8", "Workbook"}, std::pair{"excel_biff7", "Book"}}) {
        SCOPED_TRACE(kind);
        const QByteArray book = PeerWorkbook(QString::fromLatin1(kind));
        TCompoundFile f;
        // Both names are asked for in place, since the older format calls its stream Book.
        f.LoadFromBytes(book, {QStringLiteral("Workbook"), QStringLiteral("Book")});
        const TCompoundEntry* e = f.Root().Find(QString::fromLatin1(stream));
        ASSERT_NE(e, nullptr);
        EXPECT_LT(e->Data.size(), 4096);
        // Asking for a stream in place does not help when it lies in the mini stream: it is
        // gathered into a buffer of its own and has no pieces.
        EXPECT_FALSE(PointsInto(e->Data, book));
        EXPECT_TRUE(e->Pieces.empty());
        EXPECT_EQ(Md5(e->Data), XlrdStreamMd5(book, QString::fromLatin1(stream)));
        TTestModel m;
        TBIFF5 root(*m.Manager);
        root.ReadFromStream(book);
        const TDump d = DumpModel(*m.Manager);
        ASSERT_FALSE(d.Sheets.empty());
        EXPECT_EQ(d.Sheets[0].at({0, 0}).Value, QStringLiteral("tiny"));
    }
}

TEST(CompoundFileInPlace, DamagedWorkbookChainFailsAsWhenCopied) {
    const QByteArray book = PeerWorkbook(QStringLiteral("xlwt"), 600);
    const TLayout l(book);
    ASSERT_GE(l.Chain.size(), 4u);
    const std::vector<uint32_t>& c = l.Chain;
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        const char* message;
    } cases[] = {
        {"chain loops back", [&](QByteArray& b) { Set32(b, l.FatEntry(c[2]), c[1]); }, "loops"},
        {"chain loops on itself", [&](QByteArray& b) { Set32(b, l.FatEntry(c[1]), c[1]); }, "loops"},
        {"chain leaves the file", [&](QByteArray& b) { Set32(b, l.FatEntry(c[1]), 0x7FFFFF); }, "out of range"},
        {"chain ends early", [&](QByteArray& b) { Set32(b, l.FatEntry(c[1]), EndOfChainSect); },
         "longer than its sector chain"},
        {"chain runs into a free sector", [&](QByteArray& b) { Set32(b, l.FatEntry(c[1]), 0xFFFFFFFF); },
         "out of range"},
        {"file cut inside the stream", [&](QByteArray& b) { b.truncate(int(512 + 512 * c[2] + 100)); }, ""},
    };
    for (const Case& k : cases) {
        QByteArray b = book;
        k.damage(b);
        // The copying read sets the standard; the read in place has to fail with the very same
        // text.
        const QString copied = LoadError(b, {});
        EXPECT_EQ(LoadError(b, {QStringLiteral("Workbook")}), copied) << k.name;
        // Needed beside the comparison above, which would also hold if both ways read the damaged
        // file without an error.
        EXPECT_NE(copied, QStringLiteral("no error")) << k.name;
        EXPECT_TRUE(copied.contains(QLatin1String(k.message))) << k.name << ": " << copied.toStdString();
        // The reader of the workbook names the file and the same fault.
        TTestModel m;
        TBIFF5 root(*m.Manager);
        root.SetFilename(QStringLiteral("damaged.xls"));
        try {
            root.ReadFromStream(b);
            ADD_FAILURE() << k.name << ": no error";
        } catch (const Exception& e) {
            // The workbook reader puts the file name in front and leaves the message as it was.
            EXPECT_EQ(e.Message(), QStringLiteral("damaged.xls: ") + copied) << k.name;
        }
    }
}

TEST(CompoundFileInPlace, OtherStreamsOutliveTheFileBytes) {
    // A workbook with an embedded object holding its own "Workbook" stream:
    // only the root's record stream may point into the file's bytes, so what
    // is kept for writing back stays whole after those bytes are gone.
    const QByteArray embedded = Pattern(20000, 5);
    TTestModel m;
    // Declared outside the block below, so that it lives on after the file's bytes, a temporary of
    // the ReadFromStream call, are gone.
    TBIFF5 root(*m.Manager);
    {
        TCompoundFile outer;
        outer.LoadFromBytes(PeerWorkbook(QStringLiteral("xlwt"), 50));
        // The embedded stream has the name of the record stream and, at 20000 bytes, sectors of
        // its own. By name and size it could be taken for one to be read in place.
        outer.Root().AddStorage(QStringLiteral("MBD0001"))->AddStream(QStringLiteral("Workbook"), embedded);
        outer.Root().AddStream(QStringLiteral("Big"), Pattern(9000, 6));
        root.ReadFromStream(outer.SaveToBytes());
    }
    const TCompoundEntry* storage = root.ExtraObjects().Root().Find(QStringLiteral("MBD0001"));
    ASSERT_NE(storage, nullptr);
    ASSERT_NE(storage->Find(QStringLiteral("Workbook")), nullptr);
    EXPECT_EQ(storage->Find(QStringLiteral("Workbook"))->Data, embedded);
    ASSERT_NE(root.ExtraObjects().Root().Find(QStringLiteral("Big")), nullptr);
    EXPECT_EQ(root.ExtraObjects().Root().Find(QStringLiteral("Big"))->Data, Pattern(9000, 6));
    // The workbook's own record stream is not among the kept objects.
    EXPECT_EQ(root.ExtraObjects().Root().Find(QStringLiteral("Workbook")), nullptr);
}
