/*
 * Checks the file helpers on real files in temporary folders, apart from the name and size texts,
 * which need none. The reading tests write exact bytes and look at how marks, encodings, line ends
 * and zero bytes are treated; whole texts come back with CR LF after each line. The writing tests
 * look at the bytes on disk, including those of a file that must stay unchanged after a failed
 * write.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/core/UFileUtil.h"
#include "common/src/base/UException.h"
#include "support/TestSupport.h"

namespace {
// The numbering starts at 1 and each line ends with CR LF, so the result can also serve as
// expected preview text.
QByteArray NumberedLines(int n) {
    QByteArray b;
    for (int i = 1; i <= n; ++i)
        b += "line " + QByteArray::number(i) + "\r\n";
    return b;
}
}  // namespace

TEST(FileUtil, FileNames) {
    struct Case {
        const char* Path;
        const char* WithoutExt;
        const char* BaseName;
    };
    // A dot in a folder name is not an extension, and of several extensions only the last is
    // removed. Both kinds of slash separate folders.
    const Case cases[] = {
        {"/my.data/report.d", "/my.data/report", "report"},
        {"/a/readme", "/a/readme", "readme"},
        {"/x/y.tar.gz", "/x/y.tar", "y.tar"},
        {"C:\\my.data\\report.d", "C:\\my.data\\report", "report"},
        {"C:\\a\\readme", "C:\\a\\readme", "readme"},
        {"plain.txt", "plain", "plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemoveFileExt(c.Path), c.WithoutExt) << c.Path;
        EXPECT_EQ(ExtractFileBaseName(c.Path), c.BaseName) << c.Path;
    }
}

TEST(FileUtil, SizeText) {
    struct Case {
        qint64 Size;
        const char* Text;
    };
    // 1536 / 1024 gives 1.500 KB. Gigabyte figures are padded with blanks to eight characters, the
    // smaller units are not.
    const Case cases[] = {
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1536, "1.500 KB"},
        {3 * 1048576, "3.000 MB"},
        {1610612736, "   1.500 GB"},
        {5LL * 1073741824 + 536870912, "   5.500 GB"},  // beyond 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(SizeToText(c.Size, u'.'), c.Text) << c.Size;
    EXPECT_EQ(SizeToText(1536, u','), "1,500 KB");
}

TEST(FileUtil, HeadTailAndLastLines) {
    testsupport::TempDir dir;
    const QString path = dir.File("h.txt");
    // The literal is split after the mark because "caf" consists of hex digits and would be read
    // as part of the last escape.
    testsupport::WriteBytes(path,
                            "\xEF\xBB\xBF"
                            "caf\xC3\xA9 \t\r\nb\nc  \n");
    QStringList lines;
    ReadHeadLines(path, 2, lines, QString());
    // The mark is gone and the blanks at the line's end are cut off; ReadFirstLine() below keeps
    // them.
    EXPECT_EQ(lines, QStringList({QString::fromUtf8("caf\xC3\xA9"), "b"}));
    // The list still holds two lines, so a count of zero has to clear it.
    ReadHeadLines(path, 0, lines, QString());
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(ReadFirstLine(path), QString::fromUtf8("caf\xC3\xA9 \t"));
    // Asking for more lines than the file has gives the lines there are.
    EXPECT_EQ(ReadHeadText(path, 5), QString::fromUtf8("caf\xC3\xA9\r\nb\r\nc\r\n"));
    // LF, CR and CR LF each end a line. A shortened text is joined again with CR LF; one that is
    // short enough, or a count of zero, comes back untouched.
    EXPECT_EQ(LastLines("a\nb\rc\r\nd", 2), "c\r\nd\r\n");
    EXPECT_EQ(LastLines("a\nb", 2), "a\nb");
    EXPECT_EQ(LastLines("a\nb\nc", 0), "a\nb\nc");
    testsupport::WriteBytes(path, QByteArray("xyz\0rest", 8));
    // The last six bytes are "z", a zero byte and "rest"; the text stops at the zero byte.
    EXPECT_EQ(ReadTailBytes(path, 6), "z");
    EXPECT_EQ(ReadTailBytes(path, 4), "rest");
    EXPECT_EQ(ReadTailBytes(dir.File("missing"), 5), QString());
}

TEST(FileUtil, PreviewOfLongAndWideFiles) {
    testsupport::TempDir dir;
    const QString path = dir.File("p.txt");
    const QByteArray text = NumberedLines(150);
    testsupport::WriteBytes(path, text);
    QByteArray head, tail;
    for (int i = 1; i <= 80; ++i)
        head += "line " + QByteArray::number(i) + "\r\n";
    for (int i = 131; i <= 150; ++i)
        tail += "line " + QByteArray::number(i) + "\r\n";
    EXPECT_EQ(FilePreview(path, 150), QString::fromLatin1(head + "\r\n\r\n...\r\n\r\n\r\n" + tail));
    EXPECT_EQ(FilePreview(path, 100), QString::fromLatin1(NumberedLines(100)));

    // Two long lines: only the first 100,000 characters are read and shown.
    const QString wide = dir.File("wide.txt");
    QByteArray two = QByteArray(150000, 'a') + "\n" + QByteArray(50000, 'b');
    testsupport::WriteBytes(wide, two);
    EXPECT_EQ(FilePreview(wide, 2), QString(100000, u'a') + "\r\n\r\n...\r\n\r\n\r\n");

    // The head is decoded from a prefix: a UTF-8 file stays UTF-8 even when the
    // prefix ends inside a character.
    const QString utf8 = dir.File("u.txt");
    QByteArray euros;
    // Three bytes per character make 120000 bytes, so a cut at a round byte count can fall inside
    // a character.
    for (int i = 0; i < 40000; ++i)
        euros += "\xE2\x82\xAC";
    testsupport::WriteBytes(utf8, euros);
    EXPECT_EQ(ReadHeadChars(utf8, 5), QString(5, QChar(0x20AC)));
    EXPECT_EQ(ReadHeadChars(utf8, 1000000).size(), 40000 + 2);  // whole file, then CR LF
}

TEST(FileUtil, LoadTextFileByMark) {
    testsupport::TempDir dir;
    struct Case {
        QByteArray Bytes;
        QString Text;
    };
    // In order: UTF-8 with a mark, UTF-16 little-endian, UTF-16 big-endian, UTF-8 without a mark,
    // and a lone 0xE9 that is not valid UTF-8 and is read as a single-byte character. The last
    // line gets its CR LF even if the file has none.
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "a\nb",
         "a\r\nb\r\n"},
        {QByteArray("\xFF\xFE"
                    "a\0\r\0",
                    6),
         "a\r\n"},
        {QByteArray("\xFE\xFF\0a\0\n", 6), "a\r\n"},
        {"caf\xC3\xA9", QString::fromUtf8("caf\xC3\xA9\r\n")},
        {"caf\xE9\r", QString::fromUtf8("caf\xC3\xA9\r\n")},
    };
    for (const Case& c : cases) {
        const QString path = dir.File("l.txt");
        testsupport::WriteBytes(path, c.Bytes);
        EXPECT_EQ(LoadTextFile(path), c.Text) << c.Bytes.toHex().constData();
    }
}

TEST(FileUtil, EncodingSizeAndTime) {
    testsupport::TempDir dir;
    const QString path = dir.File("e.txt");
    // UTF-16 without a mark, which has to be recognised by its zero bytes.
    testsupport::WriteBytes(path, QByteArray("a\0b\0", 4));
    EXPECT_EQ(DetectEncoding(path), "Unicode");
    EXPECT_EQ(FileByteSize(path), 4);
    EXPECT_THROW(FileByteSize(dir.File("missing")), Exception);
    // Unlike the size, the time of a missing file is no exception but an invalid value.
    EXPECT_FALSE(GetFileModifiedTime(dir.File("missing")).isValid());
    EXPECT_TRUE(GetFileModifiedTime(path).isValid());
}

TEST(FileUtil, WriteAppendAndTryWrite) {
    testsupport::TempDir dir;
    const QString path = dir.File("w.txt");
    WriteTextFile(QString::fromUtf8("caf\xC3\xA9"), path);
    // The text is written as UTF-8 without a mark, and a line end is added.
    EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("caf\xC3\xA9\r\n"));
    AppendTextLine(QString::fromUtf8("\xE4\xB8\xAD"), path);
    EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("caf\xC3\xA9\r\n\xE4\xB8\xAD\r\n"));
    WriteTextFile("", QString());  // no name: nothing

    // An existing file is tested without being changed.
    EXPECT_EQ(TryWriteFile(path), QString());
    EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("caf\xC3\xA9\r\n\xE4\xB8\xAD\r\n"));
    // A new file is created holding CR LF.
    const QString fresh = dir.File("fresh.txt");
    EXPECT_EQ(TryWriteFile(fresh), QString());
    EXPECT_EQ(testsupport::ReadBytes(fresh), QByteArray("\r\n"));
    // A read-only file: the error text, and the file as it was.
    ::chmod(QFile::encodeName(path).constData(), 0444);
    // Root may write in spite of the file mode, so these checks would fail there.
    if (::geteuid() != 0) {
        EXPECT_TRUE(TryWriteFile(path).startsWith("I/O error "));
        EXPECT_THROW(AppendTextLine("y", path), Exception);
        EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("caf\xC3\xA9\r\n\xE4\xB8\xAD\r\n"));
    }
    // A missing parent folder is reported as text too, and not thrown.
    EXPECT_TRUE(TryWriteFile(dir.File("no/such/folder/f.txt")).startsWith("I/O error "));

    ForceFolders(dir.File("p/q/r"));
    EXPECT_TRUE(QFileInfo(dir.File("p/q/r")).isDir());
}
