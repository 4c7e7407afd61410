#include <gtest/gtest.h>

#include <QProcess>
#include <QStringEncoder>

#include "common/src/base/UException.h"
#include "framework/core/UTxtFileLineCounter.h"
#include "support/TestSupport.h"

namespace {

// Independent count over bytes: CR LF, lone LF, lone CR; trailing NULs ignored.
qint64 ReferenceCount(const QByteArray& input) {
    QByteArray bytes = input;
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    qint64 count = 0;
    const char* b = bytes.constData();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (b[i] == '\n' || b[i] == '\r') {
            ++count;
            if (b[i] == '\r' && i + 1 < bytes.size() && b[i + 1] == '\n')
                ++i;
        }
    }
    if (!bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r'))
        ++count;
    return count;
}

// python3's bytes.splitlines() splits at exactly CR LF, LF and CR; one run
// for all files (empty when python3 is not there).
QList<qint64> PythonCounts(const QStringList& paths) {
    QProcess p;
    p.start("python3", QStringList{"-c",
                                   "import sys\nfor f in sys.argv[1:]: "
                                   "print(len(open(f,'rb').read().rstrip(b'\\0').splitlines()))"} +
                           paths);
    QList<qint64> counts;
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return counts;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            counts << line.trimmed().toLongLong();
    return counts;
}

}  // namespace

TEST(TxtFileLineCounter, EightBitCountsMatchSplitterAndPython) {
    const QByteArray block4M(TTxtFileLineCounter::k8BitReadSize - 1, 'x');
    const QByteArray cases[] = {
        "",
        "a",
        "\n",
        "a\nb\n",
        "a\nb",
        "a\r\nb\r\n",
        "a\rb\rc",
        "a\n\rb",
        "a\r\r\nb\n\n",
        QByteArray("a\n\0\0", 4),
        QByteArray("a\0b\n", 4),
        // A CR LF pair and a lone CR on the edge between two 4 MiB reads.
        block4M + "\r\ny",
        block4M + "\ry",
        block4M + "z\ry\n",
    };
    testsupport::TempDir dir;
    QStringList paths;
    QList<qint64> counts;
    for (const QByteArray& bytes : cases) {
        const QString path = dir.File(QString("c%1.txt").arg(paths.size()));
        testsupport::WriteBytes(path, bytes);
        paths << path;
        const auto r = CountFileLines(path);
        counts << r->Count;
        EXPECT_EQ(r->Count, ReferenceCount(bytes)) << bytes.left(20).toHex().constData() << " size " << bytes.size();
        EXPECT_FALSE(r->Estimated);
        // The same count from the bytes in memory.
        const auto inMemory = TTxtFileLineCounter::CountBytes(bytes);
        ASSERT_TRUE(inMemory);
        EXPECT_EQ(inMemory->Count, r->Count) << bytes.left(20).toHex().constData();
        EXPECT_FALSE(inMemory->Estimated);
    }
    // A UTF-8 mark is counted as text; a UTF-16 file (by its mark or its zero
    // bytes) is left to the file count.
    EXPECT_EQ(TTxtFileLineCounter::CountBytes(QByteArray("\xEF\xBB\xBF\0a\0\nb", 8))->Count, 2);
    for (const QByteArray& wide : {QByteArray("\xFF\xFE"
                                              "a\0",
                                              4),
                                   QByteArray("\xFE\xFF\0a", 4), QByteArray("a\0b\0", 4), QByteArray("\0a\0b", 4)})
        EXPECT_FALSE(TTxtFileLineCounter::CountBytes(wide)) << wide.toHex().constData();
    const QList<qint64> py = PythonCounts(paths);
    if (!py.isEmpty()) {
        EXPECT_EQ(counts, py);
    }
}

TEST(TxtFileLineCounter, Utf16CountsCodeUnits) {
    struct Case {
        QString Text;
        qint64 Lines;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", 2}, {"a\r\nb", 2}, {"a\rb\nc", 3}, {QString(QChar(0x0A0D)) + "x", 1}, {"", 1},
    };
    testsupport::TempDir dir;
    for (bool big : {false, true}) {
        for (const Case& c : cases) {
            QStringEncoder enc(big ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
            const QByteArray bytes = QByteArray(big ? "\xFE\xFF" : "\xFF\xFE") + QByteArray(enc(c.Text));
            const QString path = dir.File("u.txt");
            testsupport::WriteBytes(path, bytes + QByteArray(4, '\0'));  // NUL padding adds nothing
            const auto r = CountFileLines(path);
            // A mark alone still makes one (empty) line, as the reader gives.
            EXPECT_EQ(r->Count, c.Lines) << c.Text.toStdString() << " big " << big;
        }
    }
}

TEST(TxtFileLineCounter, LargeFileIsEstimatedHalfToEven) {
    testsupport::TempDir dir;
    const QString path = dir.File("big.txt");
    struct Case {
        qint64 Limit;
        qint64 Size;
        qint64 LineFeeds;  // in the first Limit bytes
        qint64 Expected;
    };
    const Case cases[] = {
        {2097152, 4194304, 1234567, 2469000},
        {4000, 8000, 1250, 2000},  // 2.5 thousand rounds to 2
        {4000, 8000, 1750, 4000},  // 3.5 thousand rounds to 4
        {4000, 8000, 1, 1},        // rounds to 0: one line
    };
    for (const Case& c : cases) {
        QByteArray bytes(c.Size, 'x');
        std::fill_n(bytes.data(), c.LineFeeds, '\n');
        testsupport::WriteBytes(path, bytes);
        TTxtFileLineCounter counter(path, c.Limit);
        const auto r = counter.Count();
        EXPECT_TRUE(r->Estimated);
        EXPECT_EQ(r->Count, c.Expected) << c.LineFeeds;
        const auto inMemory = TTxtFileLineCounter::CountBytes(bytes, c.Limit);
        EXPECT_TRUE(inMemory->Estimated);
        EXPECT_EQ(inMemory->Count, c.Expected) << c.LineFeeds;
    }
}

TEST(TxtFileLineCounter, UnreadableFile) {
    TTxtFileLineCounter counter("/nonexistent/x.txt");
    EXPECT_THROW(counter.Count8Bit(), Exception);
    EXPECT_EQ(counter.CountUtf16(false)->Count, 0);
}
