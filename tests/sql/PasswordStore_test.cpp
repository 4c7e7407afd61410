// Stored passwords: DES and MD5 checked against OpenSSL and md5sum, and the
// places a password may and may not be written.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "platform/USettingsStore.h"
#include "framework/core/UCryptUtil.h"
#include "sql/UDBLogonOption.h"
#include "framework/core/UDesCipher.h"
#include "common/src/base/UException.h"
#include "formats/excel/UWorkbookPasswords.h"
#include "support/TestSupport.h"
#include "sql/SqlTestSupport.h"

namespace {

using sqltest::RunTool;

QString Latin1(const QByteArray& b) { return QString::fromLatin1(b); }

// OpenSSL's DES-ECB of the bytes under the key, no padding, as lower-case hex.
QString OpenSslDesHex(const QByteArray& data, const QByteArray& key) {
    // The key goes in as hex, so its bytes are used as they are, with no derivation. DES sits in
    // OpenSSL's legacy provider, and naming one provider stops the default one from loading by
    // itself, so both are named. Without padding the data must be a multiple of eight bytes long.
    const QByteArray out = RunTool(QStringLiteral("openssl"),
                                   {QStringLiteral("enc"), QStringLiteral("-des-ecb"), QStringLiteral("-provider"),
                                    QStringLiteral("legacy"), QStringLiteral("-provider"), QStringLiteral("default"),
                                    QStringLiteral("-K"), QString::fromLatin1(key.toHex()), QStringLiteral("-nopad")},
                                   data);
    return QString::fromLatin1(out.toHex());
}

// Points the settings store, which is shared by the whole process, at a file in a temporary folder
// for the length of one test. TearDown lets go of the name while Dir still exists, since members
// are destroyed only after it; without that, later tests would go on using a deleted folder.
class SettingsStoreInTemp : public ::testing::Test {
protected:
    void SetUp() override { SettingsStore::SetFileName(Dir.File(QStringLiteral("settings.ini"))); }
    void TearDown() override { SettingsStore::SetFileName(QString()); }
    testsupport::TempDir Dir;
};

}  // namespace

// Encrypts block by block and joins the hex digits, which is what ECB mode amounts to, so the
// result can be compared with one OpenSSL run over the whole data. "secret!!password" makes two
// blocks and 32 digits, the other cases one block and 16.
TEST(PasswordCipher, DesBlocksAgreeWithOpenSsl) {
    // The data must come in whole blocks of eight bytes, as the loop below reads eight at a time.
    // The case with a zero byte inside gives its length; taken as a plain literal it would end
    // after four bytes.
    const struct {
        QByteArray Data, Key;
    } cases[] = {{"abcdefgh", "\x01\x23\x45\x67\x89\xab\xcd\xef"},
                 {QByteArray(8, '\0'), QByteArray(8, '\0')},
                 {QByteArray("\xff\xfe\x80\x7f\x00\x01\x02\x03", 8), "ABCDEFGH"},
                 {"secret!!password", "8F3C21AB"}};
    for (const auto& c : cases) {
        QString text, key = Latin1(c.Key);
        for (char ch : c.Data)
            text += QChar(uchar(ch));
        // A text ending in a zero character is refused by the text routine, so use blocks.
        QString hex;
        for (qsizetype at = 0; at < c.Data.size(); at += 8) {
            DesCipher::TBlock block{}, k{};
            for (int i = 0; i < 8; ++i) {
                block[i] = uchar(c.Data[at + i]);
                k[i] = uchar(c.Key[i]);
            }
            // Two digits with a zero fill, as toHex writes them: a byte of 5 gives "05". Without
            // the fill the strings would differ in length.
            for (auto b : DesCipher::EncryptBlock(block, k))
                hex += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
            // Decryption has no outside check here; it is tested as the inverse of an encryption
            // that OpenSSL confirms.
            EXPECT_EQ(DesCipher::DecryptBlock(DesCipher::EncryptBlock(block, k), k), block);
        }
        EXPECT_EQ(hex, OpenSslDesHex(c.Data, c.Key)) << c.Data.toHex().toStdString();
    }
}

// The number of characters serves as the number of bytes, so five characters hash five bytes of
// the UTF-16LE form, not ten. Stored passwords are encrypted under this digest's text, so hashing
// the whole text instead would make the existing ones unreadable.
TEST(PasswordCipher, KeyTextIsMd5OfTheFirstUtf16Bytes) {
    // "09736" hashes five bytes: '0', 0, '9', 0, '7'.
    const QByteArray md5 = RunTool(QStringLiteral("md5sum"), QStringList(),
                                   QByteArray("0\0"
                                              "9\0"
                                              "7",
                                              5))
                               .left(32);
    // md5sum prints 32 lower-case digits and then a file name, hence the cut above. This routine
    // returns upper case, unlike MD5DigestToHex, which is compared below without conversion.
    EXPECT_EQ(MD5HexOfText(QStringLiteral("09736")), Latin1(md5).toUpper());
    // Holds only while no key is set; a test that changes the key has to put it back.
    EXPECT_EQ(PasswordKey(), QStringLiteral("09736"));
}

// The digest routines on the test suite of RFC 1321, fed in pieces, against md5sum.
TEST(PasswordCipher, Md5RoutinesAgreeWithMd5sum) {
    // Only the last message, of 80 bytes, is longer than MD5's block of 64. The empty one skips
    // the update loop, so there the final step directly follows the initial one.
    const QByteArray messages[] = {"",
                                   "a",
                                   "abc",
                                   "message digest",
                                   "abcdefghijklmnopqrstuvwxyz",
                                   "12345678901234567890123456789012345678901234567890123456789012345678901234567890"};
    for (const QByteArray& m : messages) {
        TMD5Context context;
        MD5Init(context);
        // Seven does not divide 64, so a piece can straddle two blocks: the tenth piece of the
        // 80-byte message covers offsets 63 to 69. The last piece takes what is left, there three
        // bytes.
        for (qsizetype at = 0; at < m.size(); at += 7)
            MD5Update(context, QByteArrayView(m).sliced(at, qMin<qsizetype>(7, m.size() - at)));
        const QString hex = MD5DigestToHex(MD5Final(context));
        EXPECT_EQ(hex, Latin1(RunTool(QStringLiteral("md5sum"), QStringList(), m).left(32))) << m.toStdString();
        EXPECT_EQ(context.Hash, nullptr);  // wiped
    }
    // A text's digest covers as many bytes of its UTF-16LE form as it has characters.
    EXPECT_EQ(MD5DigestToHex(MD5OfText(QStringLiteral("abc"))),
              Latin1(RunTool(QStringLiteral("md5sum"), QStringList(), QByteArray("a\0b", 3)).left(32)));
}

// The text routines beneath the stored form: eight characters a group, the
// last padded with zero characters, against OpenSSL.
TEST(PasswordCipher, DesTextRoutinesAgreeWithOpenSsl) {
    const QString key = QStringLiteral("8F3C21AB");
    // Ten characters: "secret!!" fills the first group, and "pw" starts a second that needs six
    // zeros.
    const QString text = QStringLiteral("secret!!pw");
    EXPECT_EQ(DESEncryptToHex(text, key), OpenSslDesHex(QByteArray("secret!!pw\0\0\0\0\0\0", 16), key.toLatin1()));
    // Decryption has to drop the six padding zeros to give ten characters again. A zero character
    // at the end of the text itself could not be told from that padding.
    EXPECT_EQ(DESDecryptFromHex(DESEncryptToHex(text, key), key), text);
    EXPECT_EQ(DESDecryptText(DESEncryptText(text, key), key), text);
    // The binary form has one character for each encrypted byte, so two groups give 16; the hex
    // form is twice as long.
    EXPECT_EQ(DESEncryptText(text, key).size(), 16);
}

// Pins the shape of the stored text: 16 hex digits for each group of eight characters. Eight
// characters fill one group with no extra padding group, and nine need a second, giving 32 digits.
// An empty password stays empty instead of becoming a group of zeros.
TEST(PasswordCipher, StoredFormRoundTripsAndKeepsItsShape) {
    EXPECT_EQ(EncryptPassword(QString()), QString());
    EXPECT_EQ(DecryptPassword(QString()), QString());
    EXPECT_EQ(EncryptPassword(QStringLiteral("12345678")).size(), 16);
    EXPECT_EQ(EncryptPassword(QStringLiteral("123456789")).size(), 32);
    QString all;
    // Starts at 1 because zero is the padding character. The 255 characters make 31 full groups
    // and one of seven, so padding is covered as well.
    for (int c = 1; c <= 255; ++c)
        all += QChar(c);
    EXPECT_EQ(DecryptPassword(EncryptPassword(all)), all);
    const QString stored = EncryptPassword(QStringLiteral("pässword"));
    EXPECT_EQ(stored, stored.toLower());
    // An odd last digit and an incomplete last group are ignored.
    EXPECT_EQ(DecryptPassword(stored + QStringLiteral("a")), QStringLiteral("pässword"));
    // Ten characters are stored as 32 digits. Cut to 20, they leave one whole group of 16, which
    // gives the first eight characters, and four digits that are dropped.
    EXPECT_EQ(DecryptPassword(EncryptPassword(QStringLiteral("abcdefghij")).left(20)), QStringLiteral("abcdefgh"));
    EXPECT_EQ(testsupport::ExceptionMessage([] { EncryptPassword(QString(QStringLiteral("ab")) + QChar(0)); }),
              QStringLiteral("Error: the last char is NULL char."));
    EXPECT_EQ(HexToInt(QStringLiteral("fF")), 255);
    // A character that is no hex digit raises an error, whereas a text that is merely cut short is
    // accepted.
    EXPECT_EQ(testsupport::ExceptionMessage([] { DecryptPassword(QStringLiteral("0g")); }),
              QStringLiteral("Error: not a Hex String"));
}

// Every character of a password comes back; one of Latin-1 alone keeps the
// stored form earlier versions read.
TEST(PasswordCipher, EveryCharacterComesBack) {
    const QString key = MD5HexOfText(QStringLiteral("09736"));
    // Latin1Form is true when no character lies above U+00FF. "Passwörd€" fails that through the
    // euro sign, U+20AC, although ö would fit. "u8:abc" is plain Latin-1 and must keep the plain
    // form too.
    const struct {
        QString Password;
        bool Latin1Form;
    } cases[] = {
        {QStringLiteral("Passwörd€"), false},
        {QString(QChar(0x141)), false},
        {QStringLiteral("日本語のパスワード"), false},
        {QStringLiteral("emoji \U0001F600 x"), false},
        {QStringLiteral("pässword"), true},
        {QStringLiteral("u8:abc"), true},
    };
    for (const auto& c : cases) {
        const QString stored = EncryptPassword(c.Password);
        EXPECT_EQ(DecryptPassword(stored), c.Password) << c.Password.toStdString();
        // Compares two truths, so it also fails when a password beyond Latin-1 comes out in the
        // plain form, which has one byte for each character.
        EXPECT_EQ(stored == DESEncryptToHex(c.Password, key), c.Latin1Form) << c.Password.toStdString();
    }
}

// The key is shared by the whole process. Setting an empty one brings the default back, and the
// last check proves it; left at "other", the key would change the result of later tests. The check
// in between does not end the test on failure, so the reset is still reached.
TEST(PasswordCipher, KeyComesFromTheSetting) {
    const QString stored = EncryptPassword(QStringLiteral("pw"));
    SetPasswordKey(QStringLiteral("other"));
    EXPECT_NE(EncryptPassword(QStringLiteral("pw")), stored);
    SetPasswordKey(QString());
    EXPECT_EQ(EncryptPassword(QStringLiteral("pw")), stored);
}

// Saves the same logon twice, to the settings store and to a session file, first with saving off
// and then on. The session file must hold no password in either round, the store only in the
// second. Saving off comes first because the store is still empty then, so a password found there
// could only come from that save.
TEST_F(SettingsStoreInTemp, NoPasswordIsWrittenWhenSavingIsOff) {
    TPostgresDBLogonOption option;
    option.Server = QStringLiteral("db.example");
    option.Port = 5432;
    option.UserName = QStringLiteral("ann");
    option.Database = QStringLiteral("sales");
    option.Password = QStringLiteral("Very$ecret1");
    option.UseSSH = true;
    option.SSHOption().SSHHost = QStringLiteral("gate.example");
    option.SSHOption().SSHPassword = QStringLiteral("SshSecret2");
    const QString ini = Dir.File(QStringLiteral("session.qlx"));
    // Both passwords are looked for as typed and as encrypted, since the encrypted form must not
    // appear either when saving is off.
    const QStringList secrets{QStringLiteral("Very$ecret1"), QStringLiteral("SshSecret2"),
                              EncryptPassword(QStringLiteral("Very$ecret1")),
                              EncryptPassword(QStringLiteral("SshSecret2"))};
    for (bool save : {false, true}) {
        option.SavePassword = save;
        option.SSHOption().SSHSavePassword = save;
        option.SaveToRegistry(QStringLiteral("ann@db.example:5432:sales"));
        option.SaveToIni(ini, QStringLiteral("SourceDB"));
        const QString store = QString::fromUtf8(testsupport::ReadBytes(SettingsStore::FileName()));
        const QString session = QString::fromUtf8(testsupport::ReadBytes(ini));
        for (const QString& s : secrets) {
            EXPECT_FALSE(session.contains(s)) << "session file holds a password, save=" << save;
            if (!save) {
                EXPECT_FALSE(store.contains(s)) << "settings store holds a password with saving off";
            }
        }
        if (save) {
            EXPECT_TRUE(store.contains(EncryptPassword(QStringLiteral("Very$ecret1"))));
        }
        // "ecret" occurs in both passwords, so one search finds either of them in plain text.
        EXPECT_FALSE(option.GetCmdLineParams().contains(QStringLiteral("ecret")));
    }
    // Reads what the second round left, the one with saving on.
    TPostgresDBLogonOption loaded;
    loaded.LoadFromRegistry(QStringLiteral("ann@db.example:5432:sales"));
    EXPECT_EQ(loaded.Password, QStringLiteral("Very$ecret1"));
    EXPECT_EQ(loaded.SSHOption().SSHPassword, QStringLiteral("SshSecret2"));
    EXPECT_EQ(loaded.Server, QStringLiteral("db.example"));
    // The description writes the two flags differently: a true UseSSH as -1, UseUnicode as a word.
    EXPECT_EQ(loaded.GetDescription(), QStringLiteral("DBType: PostgreSQL, UseSSH: -1, UseUnicode: False"));
}

// The settings file that holds saved passwords is readable by its owner alone,
// in a folder of its owner alone: made so, or tightened at the next write. A
// saved password with characters beyond Latin-1 loads as it was typed.
TEST(SettingsStoreFile, SavedPasswordsArePrivateAndWhole) {
    testsupport::TempDir dir;
    const struct {
        const char* Name;
        bool Exists;  // made before, readable by all
    } cases[] = {{"new", false}, {"existing", true}};
    for (const auto& c : cases) {
        const QString folder = dir.File(QLatin1String(c.Name) + QStringLiteral("/Velmorra"));
        const QString file = folder + QStringLiteral("/Quorlane.ini");
        // Modes are set explicitly, because those of newly made files depend on the umask. In the
        // other case neither folder nor file exists, and the save has to create both.
        if (c.Exists) {
            ASSERT_TRUE(QDir().mkpath(folder));
            testsupport::WriteBytes(file, "[General]\nOther=1\n");
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        }
        // There is no fixture here, so the name is set and put back by hand. No fatal check stands
        // between the two calls, as one that failed would leave the test with the store still
        // pointing into the temporary folder.
        SettingsStore::SetFileName(file);
        TPostgresDBLogonOption option;
        option.Server = QStringLiteral("db.example");
        option.Password = QStringLiteral("Passwörd€");
        option.SavePassword = true;
        option.UseSSH = true;
        option.SSHOption().SSHHost = QStringLiteral("gate.example");
        option.SSHOption().SSHPassword = QStringLiteral("Ключ€");
        option.SSHOption().SSHSavePassword = true;
        option.SaveToRegistry(QStringLiteral("ann@db.example"));
        TPostgresDBLogonOption loaded;
        loaded.LoadFromRegistry(QStringLiteral("ann@db.example"));
        SettingsStore::SetFileName(QString());
        EXPECT_EQ(loaded.Password, QStringLiteral("Passwörd€")) << c.Name;
        EXPECT_EQ(loaded.SSHOption().SSHPassword, QStringLiteral("Ключ€")) << c.Name;
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        // The mask removes the file type bits. 0600 lets the owner read and write; the folder
        // needs 0700, as entering a folder takes the execute bit.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << c.Name;
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << c.Name;
        if (c.Exists) {
            // Tightening the mode must not cost the file the settings it already held.
            EXPECT_TRUE(testsupport::ReadBytes(file).contains("Other=1"));
        }
    }
}

// A settings file reached through a link (as dotfile managers set it up,
// "Velmorra/Quorlane.ini" naming a file elsewhere, readable by all): the file
// the link names is made private and takes a workbook's password, the link
// stays a link. A file of another user, which is not made private, takes no
// password, and the refusal says why.
TEST(SettingsStoreFile, AFileReachedThroughALinkIsMadePrivateOrTakesNoPassword) {
    const struct {
        const char* Name;
        bool OfAnotherUser;
    } cases[] = {{"the user's own file", false}, {"a file of another user", true}};
    // The order of the cases matters: the skip below leaves the whole test, so the user's own file
    // has to come first to be checked without root.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.OfAnotherUser && ::geteuid() != 0)
            GTEST_SKIP() << "a file of another user is made as root";
        testsupport::TempDir dir;
        const QString folder = dir.File(QStringLiteral("config/Velmorra"));
        const QString target = dir.File(QStringLiteral("dotfiles/Quorlane.ini"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("dotfiles"))));
        testsupport::WriteBytes(target, "[General]\nOther=1\n");
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
        // Only root may give a file away, which is why this case was skipped for other users
        // above.
        if (c.OfAnotherUser) {
            ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
        }
        const QString link = folder + QStringLiteral("/Quorlane.ini");
        ASSERT_TRUE(QFile::link(target, link));
        SettingsStore::SetFileName(link);
        QString refused;
        // The message is kept and checked after the store's name has been put back; it stays empty
        // when the save succeeds.
        try {
            WorkbookPasswords::Save(dir.File(QStringLiteral("sales.xls")), QStringLiteral("Very$ecret1"));
        } catch (const Exception& e) {
            refused = e.Message();
        }
        SettingsStore::SetFileName(QString());
        // A save that replaced the path by a new file would turn the link into a plain file and
        // leave the target stale.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        const QByteArray stored = testsupport::ReadBytes(target);
        EXPECT_TRUE(stored.contains("Other=1"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        if (c.OfAnotherUser) {
            // This case runs as root, whom the system would let change the mode, so the refusal
            // cannot rely on chmod failing. The message names the file the link leads to, not the
            // link.
            EXPECT_EQ(refused,
                      QStringLiteral("The password is not saved: the settings file \"") + target +
                          QStringLiteral("\" cannot be made readable by you alone (it belongs to another user)."));
            EXPECT_FALSE(stored.contains(EncryptPassword(QStringLiteral("Very$ecret1")).toUtf8()));
        } else {
            EXPECT_EQ(refused, QString());
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_TRUE(stored.contains(EncryptPassword(QStringLiteral("Very$ecret1")).toUtf8()));
        }
    }
}

// Pins the key paths and defaults that saved logons depend on: with other names, entries already
// in a user's settings would no longer be found.
TEST_F(SettingsStoreInTemp, StoredLayout) {
    TMysqlDBLogonOption my;
    EXPECT_EQ(my.GetRegistryKey(), QStringLiteral("Software\\Velmorra\\MySQLList"));
    TPostgresDBLogonOption pg;
    EXPECT_EQ(pg.GetRegistryKey(), QStringLiteral("Software\\Velmorra\\PostgresList"));
    // The backslash separates key levels, so one inside a server's name is written as two slashes;
    // kept as it is, "DOM\ann@h" would become two levels.
    EXPECT_EQ(pg.GetServerKey(QStringLiteral("DOM\\ann@h")),
              QStringLiteral("Software\\Velmorra\\PostgresList\\DOM//ann@h"));
    // A server never saved loads the defaults.
    pg.LoadFromRegistry(QStringLiteral("nobody@nowhere"));
    EXPECT_FALSE(pg.SavePassword);
    EXPECT_FALSE(pg.UseSSH);
    EXPECT_EQ(pg.Password, QString());
    EXPECT_EQ(pg.UseUnicode, QStringLiteral("0"));
    // An INI section without SSH keys; a password stored unencrypted by hand is read as it is.
    const QString ini = Dir.File(QStringLiteral("s.qlx"));
    testsupport::WriteBytes(ini, "[TargetDB]\r\nUseSSH=1\r\nPassword=plain\r\n");
    pg.LoadFromIni(ini, QStringLiteral("TargetDB"));
    // With SSH on but none of its keys present, the port falls back to 22 and the other values
    // stay empty or off.
    EXPECT_EQ(pg.SSHOption().SSHPort, 22);
    EXPECT_EQ(pg.SSHOption().SSHHost, QString());
    EXPECT_FALSE(pg.SSHOption().SSHSavePassword);
    EXPECT_EQ(pg.Password, QStringLiteral("plain"));
}

// Passwords are refused by the argument's name: bare, with a prefix, and in mixed case. The valid
// server argument in front does not prevent the refusal.
TEST(LogonOption, CommandLineRefusesPasswords) {
    TPostgresDBLogonOption option;
    for (const char* p : {"password=x", "db_password=x", "SSH_Password=y"})
        EXPECT_TRUE(testsupport::ExceptionMessage([&] {
                        option.LoadFromCmdLine({QStringLiteral("server=h"), QString::fromLatin1(p)});
                    }).startsWith(QStringLiteral("A password is not taken from the command line")))
            << p;
    // The same object is used again after the refusals. No port is given, so PostgreSQL's 5432
    // must hold, while the SSH port takes the value passed and not its default of 22.
    option.LoadFromCmdLine({QStringLiteral("server=h"), QStringLiteral("database=d"), QStringLiteral("usessh=1"),
                            QStringLiteral("ssh_server=g"), QStringLiteral("ssh_port=2222")});
    EXPECT_EQ(option.Port, 5432);
    EXPECT_TRUE(option.UseSSH);
    EXPECT_EQ(option.SSHOption().SSHHost, QStringLiteral("g"));
    EXPECT_EQ(option.SSHOption().SSHPort, 2222);
}
