// Text from files and sessions cannot forge a line of the run log.
#include <gtest/gtest.h>

#include "framework/core/UFileLogAppender.h"
#include "framework/core/UStringUtil.h"
#include "platform/UFileNameBytes.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

TEST(LogSafeText, ControlCharactersAreEscaped) {
    struct Case {
        QString Text;
        bool KeepTabs;
        QString Expected;
    } cases[] = {
        {QStringLiteral("plain name.csv"), false, QStringLiteral("plain name.csv")},
        {QStringLiteral("a\r\n[error]\tforged"), false, QStringLiteral("a\\r\\n[error]\\tforged")},
        {QStringLiteral("a\tb"), true, QStringLiteral("a\tb")},
        {QString::fromUtf16(u"x\u0000y\u001bz\u007f", 6), false, QStringLiteral("x\\x00y\\x1bz\\x7f")},
        {QString::fromUtf16(u"nel\u0085ls\u2028ps\u2029"), false, QStringLiteral("nel\\x85ls\\x2028ps\\x2029")},
        {QString::fromUtf16(u"M\u00fcller \u4e2d"), false, QString::fromUtf16(u"M\u00fcller \u4e2d")},
        // The bytes of a file name that is not UTF-8; a character outside the BMP stays.
        {FileNameBytes::Decode("in/\xe9t\xe9.csv"), false, QStringLiteral("in/\\xe9t\\xe9.csv")},
        {QString::fromUtf8("\xf0\x9f\x98\x80 ok"), false, QString::fromUtf8("\xf0\x9f\x98\x80 ok")},
        {QString(QChar(0xD800)) + QStringLiteral("x"), false, QStringLiteral("\\xd800x")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogSafeText(c.Text, c.KeepTabs), c.Expected) << c.Text.toStdString();
}

TEST(LogSafeText, ALogEntryStaysOneLine) {
    TempDir dir;
    const QString log = dir.File(QStringLiteral("run.log"));
    AppendLogLine(log, QStringLiteral("[info]\tFrom File: in\r\n[error]\tforged.csv"));
    AppendLogLine(log, QStringLiteral("[info]\tnext"));
    const QList<QByteArray> lines = testsupport::ReadBytes(log).split('\n');
    ASSERT_EQ(lines.size(), 3);  // two entries and the end after the last line break
    EXPECT_TRUE(lines[0].endsWith("] [info]\tFrom File: in\\r\\n[error]\tforged.csv\r")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("] [info]\tnext\r"));
}
