#include <gtest/gtest.h>

#include <QProcess>

#include "sql/USSHConnection.h"
#include "support/TestSupport.h"

// The size and SHA-256 fingerprint of server keys made by ssh-keygen, as
// ssh-keygen itself reports them ("<bits> SHA256:<base64> <comment> (<kind>)").
TEST(SshServerKey, BitsAndSha256FingerprintAsSshKeygenSeesThem) {
    testsupport::TempDir dir;
    struct TCase {
        const char* Type;
        const char* Bits;
    };
    const TCase cases[] = {{"rsa", "2048"},  {"rsa", "3071"},  {"ed25519", ""},
                           {"ecdsa", "256"}, {"ecdsa", "384"}, {"ecdsa", "521"}};
    for (const TCase& c : cases) {
        const QString file = dir.File(QStringLiteral("%1_%2").arg(QLatin1String(c.Type), QLatin1String(c.Bits)));
        QStringList args{"-q", "-t", QLatin1String(c.Type), "-N", "", "-C", "key", "-f", file};
        if (*c.Bits)
            args << "-b" << QLatin1String(c.Bits);
        ASSERT_EQ(QProcess::execute("ssh-keygen", args), 0) << c.Type;
        QProcess list;
        list.start("ssh-keygen", {"-l", "-E", "sha256", "-f", file + ".pub"});
        ASSERT_TRUE(list.waitForFinished(30000));
        const QStringList seen = QString::fromLatin1(list.readAllStandardOutput()).split(u' ');
        ASSERT_GE(seen.size(), 2) << c.Type;
        const QByteArray blob = QByteArray::fromBase64(testsupport::ReadBytes(file + ".pub").split(' ').value(1));
        EXPECT_EQ(SshKeyBits(blob), seen[0].toInt()) << c.Type << " " << c.Bits;
        EXPECT_EQ(SshSha256Fingerprint(blob), seen[1]) << c.Type << " " << c.Bits;
    }
    // A blob cut short or of an unknown kind has no size; nothing is read past its end.
    EXPECT_EQ(SshKeyBits(QByteArray()), 0);
    EXPECT_EQ(SshKeyBits(QByteArray("\0\0\0\x07ssh-rsa\0\0\0\x03\x01\0\x01\xff\xff\xff\xff", 22)), 0);
    EXPECT_EQ(SshKeyBits(QByteArray("\0\0\0\x08ssh-what", 12)), 0);
}
