#include <QProcess>
#include <gtest/gtest.h>

#include "common/src/base/UException.h"
#include "platform/UAnsiCodePage.h"
#include "support/QtPrinters.h"

namespace {

// The bytes python3 gives for the text in the code page, '?' for each
// character the code page cannot hold.
QByteArray PythonEncode(const QString& codePage, const QString& text) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys\n"
                            "sys.stdout.buffer.write(sys.argv[2].encode(sys.argv[1], 'replace'))\n"),
             codePage, text});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

}  // namespace

// Each code page holds what python's codec of it holds; the first character
// it cannot hold is found, and is written as '?' only by Append.
TEST(CodePageEncoder, FindsWhatTheCodePageCannotHold) {
    struct Case {
        const char* CodePage;
        const char* PythonName;
        const char16_t* Text;
        qsizetype FirstUnencodable;
    };
    const Case cases[] = {
        {"WINDOWS-1252", "cp1252", u"Z\u00f6e \u20ac \u0152 \u0178 \u2122", -1},
        {"WINDOWS-1252", "cp1252", u"\u00e9 \u0141ukasz", 2},
        {"WINDOWS-1252", "cp1252", u"\u674e\u5c0f\u9f8d", 0},
        {"CP1252", "cp1252", u"ab\xD83D\xDE00", 2},
        {"ISO-8859-2", "iso8859_2", u"\u0141ukasz \u017c\u00f3\u0142w", -1},
        {"ISO-8859-2", "iso8859_2", u"\u0141 \u20ac", 2},
        {"WINDOWS-1251", "cp1251", u"\u041f\u0440\u0438\u0432\u0435\u0442 \u00e9", 7},
        {"SHIFT_JIS", "shift_jis", u"\u674e\u5c0f\u9f8d abc", -1},
        {"SHIFT_JIS", "shift_jis", u"x\u0141", 1},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.Text);
        SCOPED_TRACE(std::string(c.CodePage) + " " + text.toStdString());
        TCodePageEncoder encoder(QString::fromLatin1(c.CodePage));
        EXPECT_EQ(encoder.FirstUnencodable(text), c.FirstUnencodable);
        QByteArray out("head");
        EXPECT_EQ(encoder.Append(text, out), c.FirstUnencodable);
        EXPECT_EQ(out, "head" + PythonEncode(QString::fromLatin1(c.PythonName), text));
        // Asked twice, a character gives the same answer (the look-ups are kept).
        EXPECT_EQ(encoder.FirstUnencodable(text), c.FirstUnencodable);
    }
}

TEST(CodePageEncoder, UnknownCodePageRaises) {
    EXPECT_THROW(TCodePageEncoder(QStringLiteral("NO-SUCH-PAGE")), Exception);
}
