/*
 * Checks how TIniFile reads, edits and preserves ini files, comparing the exact bytes on disk
 * after a write as well as the values read back. Tests that write work in their own TempDir, on a
 * copied fixture or a file made there, so the shared fixtures stay unchanged. The bytes are read
 * while the TIniFile object still exists and with no save call between, so each write must reach
 * the disk at once.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>

#include "common/src/base/UException.h"
#include "platform/UIniFile.h"
#include "support/TestSupport.h"

using testsupport::DataPath;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {
QString Copy(const TempDir& dir, const QString& fixture) {
    // Copied as raw bytes, so the fixture's line ends, blanks and encoding reach the test
    // unchanged.
    const QString path = dir.File(fixture);
    WriteBytes(path, ReadBytes(DataPath("ini/" + fixture)));
    return path;
}
}  // namespace

TEST(IniFile, ReadsWithCaseBlanksAndQuoteRules) {
    TIniFile ini(DataPath("ini/case_quotes_blanks.ini"));
    struct Case {
        const char* Section;
        const char* Key;
        const char* Expected;
    } cases[] = {
        {"convert", "SOURCEFILE", "C:\\data\\in.csv"},  // names without case, blanks and quotes gone
        {"Convert", "Delimiter", ","},                  // single quotes
        {"Convert", "Quoted", ""},                      // a pair of quotes alone
        {"Convert", "Half", "\"abc"},                   // no closing quote: kept
        {"Convert", "Plain", "a = b"},                  // split at the first "="
        {"Convert", "Empty", ""},
        {"OTHER", "x", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.Section, c.Key, "default"), QString(c.Expected)) << c.Key;
    // The default stands for an absent key or section only: Empty and Quoted above are present and
    // gave "" instead.
    EXPECT_EQ(ini.ReadString("Convert", "Missing", "default"), "default");
    EXPECT_EQ(ini.ReadString("Missing", "X", "default"), "default");
    // Lookups ignore case, but the lists give names in the file's own spelling and order.
    EXPECT_EQ(ini.ReadSections(), QStringList({"Convert", "Other"}));
    EXPECT_EQ(ini.ReadSection("convert"),
              QStringList({"SourceFile", "Delimiter", "Quoted", "Half", "Plain", "Empty", "UnknownKey"}));
    // A key with nothing after its "=" still exists.
    EXPECT_TRUE(ini.ValueExists("CONVERT", "empty"));
    EXPECT_FALSE(ini.ValueExists("Convert", "Missing"));
    EXPECT_TRUE(ini.SectionExists("other"));
    EXPECT_FALSE(ini.SectionExists("Nothing"));
}

TEST(IniFile, WritesInPlaceAtSectionEndAndNewSectionAtFileEnd) {
    TempDir dir;
    const QString path = Copy(dir, "case_quotes_blanks.ini");
    TIniFile ini(path);
    ini.WriteString("CONVERT", "delimiter", "|");  // replaced where it stands
    ini.WriteString("Convert", "NewKey", "v");     // after the last line of the section
    ini.WriteString("Other", "Y", "2");            // at the end of the last section
    ini.WriteString("Added", "Z", "  spaced  ");   // new section at the end
    // Untouched lines keep their odd blanks and quotes, as SourceFile shows. The replaced line
    // takes the caller's spelling, "delimiter", and NewKey goes before the blank line that parts
    // the sections, not after it.
    EXPECT_EQ(ReadBytes(path),
              QByteArray("; session written by hand\r\n[Convert]\r\n  SourceFile =  \"C:\\data\\in.csv\"  \r\n"
                         "delimiter=|\r\nQuoted=\"\"\r\nHalf=\"abc\r\nPlain = a = b\r\nEmpty=\r\n"
                         "UnknownKey=kept\r\nNewKey=v\r\n\r\n[Other]\r\nX=1\r\nY=2\r\n[Added]\r\nZ=  spaced  \r\n"));
    // Another reader of the same file sees the writes.
    TIniFile other(path);
    // The blanks around "spaced" are in the file but are trimmed on reading, so such a value does
    // not come back as written.
    EXPECT_EQ(other.ReadString("added", "z", ""), "spaced");
    EXPECT_EQ(other.ReadString("Convert", "UnknownKey", ""), "kept");
}

TEST(IniFile, IntegersBooleansAndDeletes) {
    TempDir dir;
    const QString path = dir.File("new.ini");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("S", "N", 7), 7);  // no file: empty
    ini.WriteInteger("S", "N", -42);
    ini.WriteBool("S", "B", true);
    ini.WriteString("S", "Hex", "0x1F");
    ini.WriteString("S", "Minus1", "-1");
    ini.WriteString("S", "Text", "abc");
    EXPECT_EQ(ReadBytes(path), QByteArray("[S]\r\nN=-42\r\nB=1\r\nHex=0x1F\r\nMinus1=-1\r\nText=abc\r\n"));
    EXPECT_EQ(ini.ReadInteger("S", "N", 0), -42);
    // Hexadecimal text is accepted: 0x1F is 16 + 15 = 31. Text that is no number gives the
    // default, 5 below.
    EXPECT_EQ(ini.ReadInteger("S", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("S", "Text", 5), 5);
    EXPECT_TRUE(ini.ReadBool("S", "B", false));
    // -1 counts as true, just as the 1 stored by WriteBool does.
    EXPECT_TRUE(ini.ReadBool("S", "Minus1", false));
    EXPECT_FALSE(ini.ReadBool("S", "Text", false));
    ini.DeleteKey("s", "hex");
    EXPECT_FALSE(ini.ValueExists("S", "Hex"));
    ini.WriteString("T", "K", "v");
    // Erasing takes the header and the remaining keys of S together, leaving T as the first line.
    ini.EraseSection("s");
    EXPECT_EQ(ReadBytes(path), QByteArray("[T]\r\nK=v\r\n"));
}

TEST(IniFile, KeepsEncodingAndLineEnds) {
    TempDir dir;
    {
        const QString path = Copy(dir, "utf16le_bom.ini");
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("Convert", "Name", ""), QString::fromUtf8("Grüße €"));
        ini.WriteString("Convert", "Name", QString::fromUtf8("日本"));
        const QByteArray bytes = ReadBytes(path);
        ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
        // Skips the two bytes of the mark and halves the rest to count UTF-16 units. The cast
        // reads them in the machine's byte order, so this check needs a little-endian host.
        EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2),
                  QString::fromUtf8("[Convert]\r\nName=日本\r\n"));
    }
    {
        const QString path = Copy(dir, "ansi_cp1252.ini");
        TIniFile ini(path);
        EXPECT_EQ(ini.Encoding(), TIniFile::TEncoding::Ansi);
        EXPECT_EQ(ini.ReadString("Convert", "Name", ""), QString::fromUtf8("Grüße €"));
        ini.WriteString("Convert", "Other", QString::fromUtf8("é"));
        // The literal is split after \xdf because a hex escape would take the following "e" as
        // another digit. The added line ends in \n alone, like the others in the file.
        EXPECT_EQ(ReadBytes(path), QByteArray("[Convert]\nName=Gr\xfc\xdf"
                                              "e \x80\nOther=\xe9\n"));
        // A text the code page can not hold: the whole file becomes UTF-8
        // after its mark, rather than '?' in place of the characters.
        ini.WriteString("Convert", "Files", QString::fromUtf8("日本.csv,\xEF\xBF\xBD"));
        // Lines already there are converted too: ü goes from FC to C3 BC, € from 80 to E2 82 AC.
        EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBF[Convert]\nName=Gr\xC3\xBC\xC3\x9F"
                                              "e \xE2\x82\xAC\nOther=\xC3\xA9\nFiles=\xE6\x97\xA5\xE6\x9C\xAC.csv,"
                                              "\xEF\xBF\xBD\n"));
        EXPECT_EQ(TIniFile(path).ReadString("Convert", "Files", ""), QString::fromUtf8("日本.csv,\xEF\xBF\xBD"));
    }
    {
        const QString path = dir.File("utf8bom.ini");
        WriteBytes(path, "\xEF\xBB\xBF[A]\nK=\xC3\xA9");  // no final line break
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("A", "K", ""), QString::fromUtf8("é"));
        ini.WriteString("A", "L", "x");
        // The missing line break is added before the new line and not after it, so the file still
        // ends without one.
        EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBF[A]\nK=\xC3\xA9\nL=x"));
    }
}

TEST(IniFile, FailedWriteLeavesFileAlone) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind root";
    TempDir dir;
    const QString path = dir.File("locked/a.ini");
    ASSERT_TRUE(QDir().mkpath(dir.File("locked")));
    WriteBytes(path, "[A]\r\nK=1\r\n");
    // Only the folder loses its write permission; the file's own permissions are not touched.
    QFile::setPermissions(dir.File("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    TIniFile ini(path);
    EXPECT_THROW(ini.WriteString("A", "K", "2"), Exception);
    // EXPECT_THROW lets the test go on after a mismatch, so the permission is given back either
    // way.
    QFile::setPermissions(dir.File("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(ReadBytes(path), QByteArray("[A]\r\nK=1\r\n"));
}
