// File names are bytes: a name that is not valid UTF-8 is listed, kept whole,
// shown escaped and opened.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/src/base/UException.h"
#include "platform/UFileNameBytes.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

// Each row goes from bytes to a QString and back, and the bytes must come out identical, even
// where they are no valid UTF-8. The last row splits its literal because a hex escape would
// otherwise take the b as one more digit.
TEST(FileNameBytes, EveryNameConvertsBackToItsOwnBytes) {
    struct TCase {
        QByteArray Bytes;
        // The expected display text as UTF-8: a stray byte appears as a backslash, x and two
        // lower-case hex digits, so E9 reads \xe9, while valid sequences stay as they are.
        const char* Shown;
        bool Stray;
    } cases[] = {
        {"plain.csv", "plain.csv", false},
        {"caf\xc3\xa9.csv", "caf\xc3\xa9.csv", false},            // UTF-8
        {"\xf0\x9f\x98\x80.csv", "\xf0\x9f\x98\x80.csv", false},  // outside the BMP
        {"\xe9t\xe9.csv", "\\xe9t\\xe9.csv", true},               // Latin-1
        {"\xc3.csv", "\\xc3.csv", true},                          // a sequence cut short
        {"\xc0\xaf", "\\xc0\\xaf", true},                         // an overlong "/"
        {"\xed\xb3\xa9", "\\xed\\xb3\\xa9", true},                // an encoded surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", true},       // above U+10FFFF
        {"a\xff\xfe"
         "b",
         "a\\xff\\xfeb", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Shown);
        const QString name = FileNameBytes::Decode(c.Bytes);
        EXPECT_EQ(FileNameBytes::Encode(name), c.Bytes);
        EXPECT_EQ(FileNameBytes::HasStrayBytes(name), c.Stray);
        EXPECT_EQ(FileNameBytes::Shown(name), QString::fromUtf8(c.Shown));
        // Only valid names can be compared this way, since QString::fromUtf8 puts U+FFFD for
        // invalid bytes and loses which ones they were.
        if (!c.Stray) {
            EXPECT_EQ(name, QString::fromUtf8(c.Bytes));
        }
    }
}

TEST(FileNameBytes, AFolderListsANameThatIsNotUtf8AndItOpensThroughItsLink) {
    TempDir dir;
    const QByteArray folder = QFile::encodeName(dir.Path());
    // Written by its native bytes, as the lone E9 bytes are not UTF-8. Both files hold 2 + 2 + 1 +
    // 2 = 7 bytes, the size checked in the listing below.
    testsupport::WriteBytesAt(folder + "/\xe9t\xe9.csv", "Id\r\n2\r\n");
    testsupport::WriteBytes(dir.File("a.csv"), "Id\r\n1\r\n");
    QDir().mkpath(dir.File("sub"));

    std::vector<FileNameBytes::TEntry> entries;
    QString error;
    ASSERT_TRUE(FileNameBytes::ListFolder(dir.Path(), entries, error)) << error.toStdString();
    ASSERT_EQ(entries.size(), 3u);
    QString stray;
    for (const auto& e : entries) {
        if (e.Name == QLatin1String("sub"))
            EXPECT_TRUE(e.IsFolder && !e.IsFile);
        else
            EXPECT_TRUE(e.IsFile && !e.IsFolder && e.Size == 7);
        // Entries carry bare names, so the folder is put in front to get a full path.
        if (FileNameBytes::HasStrayBytes(e.Name))
            stray = dir.Path() + QLatin1Char('/') + e.Name;
    }
    ASSERT_FALSE(stray.isEmpty());
    EXPECT_FALSE(QFile::exists(stray));  // Qt cannot open it by its name

    // The link's own name is plain ASCII, with an underscore for each stray byte: E9 t E9 .csv
    // becomes _t_.csv.
    const QString link = FileNameBytes::OpenablePath(stray);
    EXPECT_NE(link, stray);
    EXPECT_TRUE(link.endsWith(QLatin1String("/_t_.csv"))) << link.toStdString();
    EXPECT_EQ(testsupport::ReadBytes(link), QByteArray("Id\r\n2\r\n"));
    EXPECT_EQ(FileNameBytes::OpenablePath(stray), link);  // one link a file
    EXPECT_EQ(FileNameBytes::OriginalPath(link), stray);
    // The link is also replaced inside a longer text, so a message can name the real file.
    EXPECT_EQ(FileNameBytes::WithOriginalPaths(QStringLiteral("From File: ") + link),
              QStringLiteral("From File: ") + stray);
    // Both paths must give one identity, so the link counts as the file it leads to.
    FileNameBytes::TFileId a, b;
    ASSERT_TRUE(FileNameBytes::IdOf(stray, a) && FileNameBytes::IdOf(link, b));
    EXPECT_EQ(a, b);

    // A name Qt can write needs no link.
    EXPECT_EQ(FileNameBytes::OpenablePath(dir.File("a.csv")), dir.File("a.csv"));
    EXPECT_EQ(FileNameBytes::OriginalPath(dir.File("a.csv")), dir.File("a.csv"));
    // A folder that cannot be listed returns false with a reason, which tells it from an empty
    // one.
    EXPECT_FALSE(FileNameBytes::ListFolder(dir.File("missing"), entries, error));
    EXPECT_FALSE(error.isEmpty());
}
