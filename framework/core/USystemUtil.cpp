/*
 * Answers questions about the system, this program and the user's folders on top of the platform
 * layer. The Access and Excel facts come from the executables named in the settings, under a key
 * built from the program's own file name. ExeBitness reads the file header itself, while
 * FileVersionText formats what the version functions return. AppDataSubFolder creates a missing
 * folder, and the product folder and exception log path are built on it.
 */
#include "framework/core/USystemUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QtEndian>

#include "common/src/base/UException.h"
#include "framework/core/UVersionUtil.h"
#include "platform/UFileVersionInfo.h"
#include "platform/UOsInfo.h"
#include "platform/UPortProbe.h"
#include "platform/UProcess.h"
#include "platform/USettingsStore.h"
#include "platform/USpecialFolders.h"
#include "platform/USystemFormatSettings.h"

QString OSVersionText() {
    const OsInfo::TOsFacts f = OsInfo::Facts();
    return QStringLiteral("%1 (Version %2.%3, Build %4, %5)")
        .arg(f.Name)
        .arg(f.Major)
        .arg(f.Minor)
        .arg(f.Build)
        .arg(f.Is64Bit ? QStringLiteral("64-bit Edition") : QStringLiteral("32-bit Edition"));
}

// Reads the answer from the description above, so its "64-bit" wording must not change alone.
bool IsWindows64() { return OSVersionText().contains(QLatin1String("64-bit")); }

QString WindowsBitness() { return IsWindows64() ? QStringLiteral("x64") : QStringLiteral("x86"); }

// Pointer size tells the build, not the system: a 32-bit build on 64-bit Windows gives "x86".
QString AppBitness() { return sizeof(void*) == 8 ? QStringLiteral("x64") : QStringLiteral("x86"); }

QString AppVersionLabel() { return AppVersionString() + QStringLiteral(" (") + AppBitness() + u')'; }

QString ProgramFileName() { return QFileInfo(OsInfo::ExecutablePath()).fileName(); }

namespace {
// A renamed executable reads its settings from another key, since the base name is part of it.
QString ProgramKey() {
    return QStringLiteral("Software\\Velmorra\\") + QFileInfo(ProgramFileName()).completeBaseName();
}
}  // namespace

// The user's to set: read only, never created.
QString AccessPathHint() { return SettingsStore::ReadString(ProgramKey(), QStringLiteral("AccessPath")); }
QString ExcelPathHint() { return SettingsStore::ReadString(ProgramKey(), QStringLiteral("ExcelPath")); }

QString AccessVersionText() {
    const QString hint = AccessPathHint();
    // An empty setting gives an empty version, which the office hint takes as "not installed".
    return hint.isEmpty() ? QString() : FileVersionText(hint);
}
QString ExcelVersionText() {
    const QString hint = ExcelPathHint();
    return hint.isEmpty() ? QString() : FileVersionText(hint);
}
QString AccessBitness() { return ExeBitness(AccessPathHint()); }
QString ExcelBitness() { return ExeBitness(ExcelPathHint()); }

// "x86" is also the answer for an empty name, a file that cannot be opened and an unknown header,
// so it does not prove a 32-bit program.
QString ExeBitness(const QString& fileName) {
    QFile f(fileName);
    if (fileName.isEmpty() || !f.open(QIODevice::ReadOnly))
        return QStringLiteral("x86");
    const QByteArray head = f.read(64);
    // The literal is split because \x7F would otherwise take the E as another hex digit. In an ELF
    // header the fifth byte is the class, and 2 means 64-bit.
    if (head.size() >= 5 && head.startsWith("\x7F"
                                            "ELF"))
        return head[4] == 2 ? QStringLiteral("x64") : QStringLiteral("x86");
    // The PE header's offset fills the four bytes from 0x3C, the last of the 64, so a shorter head
    // cannot be used.
    if (head.size() >= 64 && head.startsWith("MZ")) {
        const quint32 peOffset = qFromLittleEndian<quint32>(head.constData() + 0x3C);
        if (f.seek(peOffset)) {
            const QByteArray pe = f.read(6);
            // The length 4 is given because the signature contains zero bytes, which would end a
            // plain C string early. The two bytes after it hold the machine type.
            if (pe.size() == 6 && pe.startsWith(QByteArray("PE\0\0", 4))) {
                const quint16 machine = qFromLittleEndian<quint16>(pe.constData() + 4);
                // These are the x64 and ARM64 machine types; both are reported as "x64".
                if (machine == 0x8664 || machine == 0xAA64)
                    return QStringLiteral("x64");
            }
        }
    }
    return QStringLiteral("x86");
}

QString FileVersionText(const QString& fileName) {
    const FileVersionInfo::TResult info = FileVersionInfo::Read(fileName);
    if (info.ErrorCode != 0)
        return QStringLiteral("GetFileVersionInfo failed: (%1) %2").arg(info.ErrorCode).arg(info.ErrorText);
    const auto parts = SplitVersion(FileVersionString(fileName));
    if (parts[0] == QLatin1String("x"))
        return QString();
    return QStringLiteral("v%1.%2.%3 build %4").arg(parts[0], parts[1], parts[2], parts[3]);
}

QString AppDataFolder() { return SpecialFolders::AppData(); }

QString DocumentsFolder() { return SpecialFolders::Documents(); }

QString AppDataSubFolder(const QString& name) {
    const QString path = AppDataFolder() + u'/' + name;
    // mkpath also creates missing parents; when it cannot make the folder, the caller gets an
    // exception instead of an unusable path.
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path))
        throw Exception(QStringLiteral("Cannot create \"") + path + u'"');
    // The closing slash is part of the result, so ExceptionLogPath can append its file name
    // directly.
    return path + u'/';
}

QString ProductFolder() { return AppDataSubFolder(QStringLiteral("Quorlane")); }

QString ExceptionLogPath(const QString& name) { return AppDataSubFolder(name) + QStringLiteral("exception.log"); }

QString SystemLanguageName() { return QLocale::languageToString(QLocale::system().language()); }

QString SystemDecimalSeparator() { return TSystemFormatSettings::System().DecimalSeparator; }

QString RunAndCapture(const QStringList& command, const QString& folder, int timeoutMs) {
    if (command.isEmpty())
        return QString();
    // The first entry is the program, the rest its arguments. Only Output is passed on from the
    // result.
    return Process::Run(command.first(), command.mid(1), folder, timeoutMs).Output;
}

bool IsPortListening(int port) { return PortProbe::IsListening(port); }
