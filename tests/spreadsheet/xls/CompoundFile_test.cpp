// Compound files: what the writer makes reads back whole, xlrd's own reader
// agrees, and damaged files fail with a clear error instead of a crash.
#include "XlsTestUtil.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_CompoundFile5.h"
#include "spreadsheet/xls/BIFF_Crypt5.h"
#include "spreadsheet/xls/BIFF_Stream5.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

QByteArray Pattern(int size, int seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed) & 0xFF);
    return b;
}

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
    TCompoundFile f;
    f.Root().AddStream(QStringLiteral("Workbook"), Pattern(9000, 1));
    f.Root().AddStream(QStringLiteral("\x05SummaryInformation"), Pattern(300, 2));
    f.Root().AddStream(QStringLiteral("Empty"), QByteArray());
    TCompoundEntry* s = f.Root().AddStorage(QStringLiteral("_VBA_PROJECT_CUR"));
    s->AddStream(QStringLiteral("PROJECT"), Pattern(4095, 3));
    s->AddStorage(QStringLiteral("VBA"))->AddStream(QStringLiteral("dir"), Pattern(4096, 4));
    return f;
}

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
    EXPECT_EQ(bytes.size() % 512, 0);
    TCompoundFile g;
    g.LoadFromBytes(bytes);
    ExpectSameTree(f.Root(), g.Root());
}

TEST(CompoundFile, SizesAroundSectorAndCutoffEdges) {
    // Many entries (several directory sectors) and sizes at every edge.
    TCompoundFile f;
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
    f.Root().AddStream(QStringLiteral("Workbook"), Pattern(8 * 1024 * 1024, 7));
    const QByteArray bytes = f.SaveToBytes();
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
    out.close();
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
    const TCase cases[] = {{8, false, false},    {4095, false, false},           {4096, false, false},
                           {4097, false, false}, {70000, false, false},          {70000, true, false},
                           {70000, false, true}, {8 * 1024 * 1024, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Size);
        // Records of varying length, the last one cut to the size.
        QByteArray records;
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
        inPlace.CreateWrite(6, true);
        copied.WriteRaw(records);
        inPlace.WriteRaw(records.left(c.Size / 2));
        inPlace.WriteRaw(records.mid(c.Size / 2));
        EXPECT_EQ(inPlace.WritePos(), copied.WritePos());
        if (c.Encrypted) {
            TXLSCrypt a, b;
            a.Derive(QStringLiteral("pw"), Pattern(16, 9));
            b.Derive(QStringLiteral("pw"), Pattern(16, 9));
            copied.EncryptStream(a);
            inPlace.EncryptStream(b);
        }
        for (TXLSStream* s : {&copied, &inPlace}) {
            TCompoundEntry& root = s->ExtraObjects().Root();
            root.AddStream(QStringLiteral("\x05SummaryInformation"), Pattern(300, 2));
            root.AddStorage(QStringLiteral("ObjectPool"))->AddStream(QStringLiteral("Ole"), Pattern(20, 3));
            if (c.BigExtra)
                root.AddStream(QStringLiteral("_VBA_PROJECT"), Pattern(5000, 4));
        }
        const QByteArray expected = copied.ContainerBytes();
        const QByteArray got = inPlace.TakeContainerBytes();
        EXPECT_TRUE(got == expected);
        TCompoundFile g;
        g.LoadFromBytes(got);
        const TCompoundEntry* w = g.Root().Find(QStringLiteral("Workbook"));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->Data.left(c.Size) == copied.Data());
    }
}

TEST(CompoundFile, DamagedFilesFailCleanly) {
    const QByteArray good = Sample().SaveToBytes();
    const uint32_t dirStart = Get32(good, 48);
    const uint32_t fatSector = Get32(good, 76);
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
                 const int at = 512 + 512 * int(dirStart) + 128 * e;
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
        QByteArray b = good;
        c.damage(b);
        TCompoundFile f;
        try {
            f.LoadFromBytes(b);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << c.name << ": " << e.Message().toStdString();
        }
    }
}
