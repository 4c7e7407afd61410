// The name of an INI file chooses the rules it is read by; each kind's own
// rules on the lines where the kinds differ.
#include <gtest/gtest.h>

#include "formats/ini/UIniReader.h"
#include "formats/ini/UIniText.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using IniText::TKind;

// KindOfFile is given names only; none of these files is created. The folder can matter as much as
// the ending: override.conf is a systemd file because it lies in ssh.service.d, while
// journald.conf is plain, and config is a git file under .git or .config/git but plain in
// /src/app. settings.PROPERTIES shows that the case of the ending is ignored there, and a name
// that matches no rule, such as notes, is plain.
TEST(IniKinds, FileNamesChooseTheKind) {
    const struct {
        const char* Name;
        TKind Kind;
    } cases[] = {
        {"/etc/php/8.2/cli/php.ini", TKind::Plain},
        {"boot.INI", TKind::Plain},
        {"setup.cfg", TKind::Plain},
        {"/etc/mysql/my.cnf", TKind::Plain},
        {"/etc/systemd/journald.conf", TKind::Plain},
        {"driver.inf", TKind::Plain},
        {"notes", TKind::Plain},
        {"/lib/systemd/system/ssh.service", TKind::Systemd},
        {"fstrim.timer", TKind::Systemd},
        {"x.socket", TKind::Systemd},
        {"-.mount", TKind::Systemd},
        {"proc-sys-fs-binfmt_misc.automount", TKind::Systemd},
        {"dev-sda2.swap", TKind::Systemd},
        {"a.path", TKind::Systemd},
        {"user.slice", TKind::Systemd},
        {"session-1.scope", TKind::Systemd},
        {"multi-user.target", TKind::Systemd},
        {"80-wifi.network", TKind::Systemd},
        {"25-bridge.netdev", TKind::Systemd},
        {"99-default.link", TKind::Systemd},
        {"/etc/systemd/system/ssh.service.d/override.conf", TKind::Systemd},
        {"/home/anna/.gitconfig", TKind::Git},
        {"/etc/gitconfig", TKind::Git},
        {"/src/app/.gitmodules", TKind::Git},
        {"/src/app/.git/config", TKind::Git},
        {"/src/app/.git/modules/lib/config", TKind::Git},
        {"/home/anna/.config/git/config", TKind::Git},
        {"/src/app/config", TKind::Plain},
        {"/usr/share/applications/gnumeric.desktop", TKind::Desktop},
        {"music.directory", TKind::Desktop},
        {"messages.properties", TKind::Properties},
        {"settings.PROPERTIES", TKind::Properties},
    };
    // Compared as int, a mismatch is printed as two numbers, and the name after it tells which
    // case failed.
    for (const auto& c : cases)
        EXPECT_EQ(int(IniText::KindOfFile(QString::fromUtf8(c.Name))), int(c.Kind)) << c.Name;
}

// The lines each kind reads otherwise: one file text read as each kind.
TEST(IniKinds, EachKindReadsTheLinesByItsRules) {
    // For systemd, the blank after /bin/true, one blank for the backslash and two of indent give
    // four blanks before --x; the comment line between adds nothing. For git, sshCommand becomes
    // sshcommand, escaped quotes and backslashes are resolved, and the text from the semicolon on
    // is cut together with the blank before it. For desktop entries, \s and \t become a blank and
    // a tab, but a final backslash stays.
    const struct {
        const char* Name;
        TKind Kind;
        QStringList Lines;
        QStringList Expected;  // "section|key=value" of every entry
    } cases[] = {
        {"plain: a trailing backslash is part of the value",
         TKind::Plain,
         {"[Settings]", "InstallDir=C:\\Program Files\\Demo\\", "DataDir=D:\\", "Lang=de"},
         {"Settings|InstallDir=C:\\Program Files\\Demo\\", "Settings|DataDir=D:\\", "Settings|Lang=de"}},
        {"plain: a header after a trailing backslash",
         TKind::Plain,
         {"[Settings]", "Temp=C:\\temp\\", "[User]", "Name=bob"},
         {"Settings|Temp=C:\\temp\\", "User|Name=bob"}},
        {"plain: a header followed by other text",
         TKind::Plain,
         {"[General]", "w=1", "[Window] // size", "h=2"},
         {"General|w=1", "Window|h=2"}},
        {"systemd: a backslash joins with a blank",
         TKind::Systemd,
         {"[Service]", "ExecStart=/usr/bin/rsync -a\\", "--delete"},
         {"Service|ExecStart=/usr/bin/rsync -a --delete"}},
        {"systemd: comment lines inside a continuation",
         TKind::Systemd,
         {"[Service]", "ExecStart=/bin/true \\", "# comment", "  --x"},
         {"Service|ExecStart=/bin/true    --x"}},
        {"systemd: an indented line is an entry",
         TKind::Systemd,
         {"[Service]", "Type=oneshot", "    ExecStart=/bin/x"},
         {"Service|Type=oneshot", "Service|ExecStart=/bin/x"}},
        {"git: an indented key is a key",
         TKind::Git,
         {"[user]", "name = Anna", "\temail = anna@example.com"},
         {"user|name=Anna", "user|email=anna@example.com"}},
        {"git: quotes and escapes",
         TKind::Git,
         {"[core]", "\tsshCommand = ssh -i \\\"C:\\\\keys\\\\id_rsa\\\" ; key"},
         {"core|sshcommand=ssh -i \"C:\\keys\\id_rsa\""}},
        {"desktop: escapes, no continuation",
         TKind::Desktop,
         {"[Desktop Entry]", "Name=a\\sb\\tc", "Exec=foo \\", "  Type=Application"},
         {"Desktop Entry|Name=a b\tc", "Desktop Entry|Exec=foo \\", "Desktop Entry|Type=Application"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QList<IniText::TNote> notes;
        QStringList read;
        // Flattening the sections into one list makes the order of sections and entries part of
        // the check; a section without entries would leave no trace in it.
        for (const IniText::TSection& s : IniText::ReadSections(c.Lines, c.Kind, notes))
            for (const IniText::TEntry& e : s.Entries)
                read.append(s.Name + u'|' + e.Key + u'=' + e.Value);
        EXPECT_EQ(read, c.Expected);
    }
}

// Units, git config files and desktop entries keep sections whose names
// differ only in case apart; a section is chosen by its exact name, else by
// the one name that differs only in case. Values of these kinds keep their
// quotes; a plain INI file's lose them.
TEST(IniKinds, SectionsAndQuotesByKind) {
    testsupport::TempDir dir;
    const QString desktop = dir.File(QStringLiteral("app.desktop"));
    // A and a use the same key with different values, so picking the wrong one of the two shows in
    // the entry lines. Only has no such twin, which lets ONLY find it below.
    testsupport::WriteBytes(desktop, "[A]\nk=\"1\"\n[a]\nk=2\n[Only]\nm=3\n");
    TIniReader reader;
    reader.InitFile(desktop);
    EXPECT_EQ(reader.ReadSectionNames(), (QStringList{"A", "a", "Only"}));
    reader.SwitchSection(QStringLiteral("A"));
    EXPECT_EQ(reader.EntryLines(), QStringList{"k=\"1\""});
    reader.SwitchSection(QStringLiteral("a"));
    EXPECT_EQ(reader.EntryLines(), QStringList{"k=2"});
    reader.SwitchSection(QStringLiteral("ONLY"));
    EXPECT_EQ(reader.EntryLines(), QStringList{"m=3"});
    // Values are read by setting the section, then Open, then Next to reach the record; column 0
    // is the section's first key, k.
    reader.SetSection(QStringLiteral("A"));
    reader.Open();
    reader.Next();
    EXPECT_EQ(reader.GetColumnValue(0), QStringLiteral("\"1\""));

    const QString plain = dir.File(QStringLiteral("app.ini"));
    // These headers also differ only in case, but a plain file joins them under the first
    // spelling, A, with the columns k and m. Choosing a therefore reaches both.
    testsupport::WriteBytes(plain, "[A]\nk=\"1\"\n[a]\nm=2\n");
    TIniReader merged;
    merged.InitFile(plain);
    EXPECT_EQ(merged.ReadSectionNames(), QStringList{"A"});
    merged.SetSection(QStringLiteral("a"));
    merged.Open();
    merged.Next();
    EXPECT_EQ(merged.GetColumnValue(0), QStringLiteral("1"));
    // Column m comes from the second header, so this shows that the entries were joined and not
    // just the second name dropped.
    EXPECT_EQ(merged.GetColumnName(1), QStringLiteral("m"));
}

// A file whose only headers its kind refuses has no section: it is not read
// as a properties file (its lines would turn into keys its program never
// reads); one without any header is.
TEST(IniKinds, RefusedHeadersMakeNoPropertiesFile) {
    testsupport::TempDir dir;
    // The kind decides whether a broken header counts. A comment after [Service], a control
    // character in the name and a missing bracket are refused by the systemd, desktop and git
    // rules in turn and leave no section, while the plain a.ini with its unclosed [open gives
    // Default. b.service has no header at all and gives Default as well.
    const struct {
        const char* File;
        QByteArray Text;
        // An empty list means no section at all, which is not the same as one section called
        // Default.
        QStringList Sections;
    } cases[] = {
        {"a.service", "[Service] # main\nExecStart=/bin/x \\\n  --y\n", {}},
        {"t.target", "[Install]\\\nUrl: x=c\\\\\\\n", {}},  // a header continued into a key
        {"a.desktop", "[Desktop Entry\x01]\nName=x\n", {}},
        {".gitconfig", "[core\n\teditor = vi\n", {}},
        {"b.service", "ExecStart=/bin/x\n", {"Default"}},
        {"a.ini", "[open\nkey=1\n", {"Default"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const QString file = dir.File(QLatin1String(c.File));
        testsupport::WriteBytes(file, c.Text);
        TIniReader reader;
        reader.InitFile(file);
        EXPECT_EQ(reader.ReadSectionNames(), c.Sections);
    }
}
