#include "formats/ini/UIniReader.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>

#include "common/src/base/UException.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/ULogAppender.h"
#include "framework/core/URunLog.h"
#include "framework/dates/UNumberFormatParser.h"
#include "platform/UFileNameBytes.h"

namespace {
const QString DefaultSection = QStringLiteral("Default");

// A key under which two names are equal when they compare equal without
// regard to case: each code point folded, as that comparison does.
QString FoldedName(const QString& name) {
    QString folded;
    folded.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name[i].unicode();
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        }
        folded.append(QStringView(QChar::fromUcs4(QChar::toCaseFolded(c))));  // a lone surrogate stays
    }
    return folded;
}
}  // namespace

const QString TIniReader::UnnamedSection = QStringLiteral("[]");

void TIniReader::Open() {
    OpenSection();
    if (!HasSection())
        throw Exception(QStringLiteral("The file \"") + FFileName + QStringLiteral("\" has no section \"") + FSection +
                        QStringLiteral("\"; set DataSection to one of its sections."));
}

void TIniReader::OpenForPreview(int rowCount) {
    Q_UNUSED(rowCount);
    OpenSection();
}

bool TIniReader::HasSection() const { return FindSection(FSection) != nullptr; }

const TIniReader::TSection* TIniReader::FindSection(const QString& name) const {
    const TSection* found = nullptr;
    int alike = 0;
    for (const TSection& s : FIni) {
        if (s.Name == name)
            return &s;
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0) {
            found = &s;
            ++alike;
        }
    }
    return alike == 1 ? found : nullptr;
}

void TIniReader::OpenSection() {
    Close();
    LogFileInfo();
    LoadFile();
    if (FSection.isEmpty())
        FSection = DefaultSection;
    ReadEntries();
    FRowCount = 1;
    RowIndex = 0;
    ReadColumnNames();
}

void TIniReader::GotoIndex(int index) {
    if (index > FRowCount)
        throw Exception(QStringLiteral("Index out range. Index: ") + QString::number(index) +
                        QStringLiteral(", Total: ") + QString::number(FRowCount));
    RowIndex = index;
}

QString TIniReader::GetDescriptionText() {
    return QStringLiteral("From File: ") + FFileName + QStringLiteral(" Section ") + FSection;
}

QString TIniReader::ColumnValueNoFileName(int index) {
    if (index < 0 || index >= FEntries.size())
        return QString();
    if (!FDequotes)
        return FEntries[index].second;
    return DequotedValue(DequotedValue(FEntries[index].second, QLatin1Char('"')), QLatin1Char('\''));
}

void TIniReader::SwitchSection(const QString& section) {
    FSection = section;
    LoadFile();
    ReadEntries();
}

const QStringList& TIniReader::ReadSectionNames() {
    LoadFile();
    return FSectionNames;
}

QStringList TIniReader::EntryLines() const {
    QStringList lines;
    for (const auto& e : FEntries)
        lines.append(e.first + QLatin1Char('=') + e.second);
    return lines;
}

void TIniReader::LoadFile() {
    if (FFileName.isEmpty())
        throw Exception(QStringLiteral("Can not find file: "));
    // The file is read once while it is unchanged: a preview, the sample and
    // the conversion open it one after another.
    const TFileVersion version = FileVersionOf(FFileName);
    if (FLoadedName == FFileName && FLoadedVersion == version && version.Size >= 0)
        return;
    FLoadedName.clear();
    QStringList lines = LoadTextFile(FFileName).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // The name chooses the rules, the original one of a stand-in link.
    FKind = IniText::KindOfFile(FileNameBytes::OriginalPath(FFileName));
    QList<IniText::TNote> notes;
    QString kindText = IniText::KindText(FKind);
    if (FKind != IniText::TKind::Properties)
        LoadSections(IniText::ReadSections(lines, FKind, notes));
    FDequotes = IniText::DequotesValues(FKind);
    // A file without sections is read as a properties file, unless its kind
    // refused the headers it has (the notes say which).
    const bool refusedHeader =
        std::any_of(notes.cbegin(), notes.cend(), [](const IniText::TNote& note) { return note.Header; });
    if (FKind == IniText::TKind::Properties || (FIni.isEmpty() && !refusedHeader)) {
        notes.clear();
        const bool escapes = FKind == IniText::TKind::Properties;
        LoadSections(CleanLines(lines, escapes, notes));
        FDequotes = true;
        if (!escapes)
            kindText =
                QStringLiteral("a file without sections, as java.util.Properties reads it, its backslashes kept");
    }
    LogToRun(llInfo, QStringLiteral("\"") + ShownFileName() + QStringLiteral("\" is read as ") + kindText + u'.');
    for (const IniText::TNote& note : notes)
        LogToRun(llWarn, QStringLiteral("Line ") + QString::number(note.Line) + QStringLiteral(" of \"") +
                             ShownFileName() + QStringLiteral("\" ") + note.Text);
    FLoadedName = FFileName;
    FLoadedVersion = version;
}

// A file without sections is a properties file: its lines, continuations
// joined and comments left out (escapes read only in a ".properties" file),
// are the keys of the section "Default".
QList<IniText::TSection> TIniReader::CleanLines(const QStringList& lines, bool escapes, QList<IniText::TNote>& notes) {
    return {IniText::TSection{DefaultSection, IniText::ReadProperties(lines, escapes, notes)}};
}

void TIniReader::LoadSections(const QList<IniText::TSection>& sections) {
    FIni.clear();
    FSectionNames.clear();
    // Each section by its case-folded name (by its name where the kind keeps
    // names that differ in case apart): a file of many sections is read in
    // one pass, not one look through those before it for each.
    const bool keepCase = IniText::SectionNamesKeepCase(FKind);
    QHash<QString, qsizetype> byName;
    for (const IniText::TSection& section : sections) {
        // An empty name means "Default" to a session: the nameless
        // section is listed and chosen by its header instead.
        const QString name = section.Name.isEmpty() ? UnnamedSection : section.Name;
        const QString key = keepCase ? name : FoldedName(name);
        auto at = byName.constFind(key);
        if (at == byName.constEnd()) {
            at = byName.insert(key, FIni.size());
            FIni.append(TSection{name, {}});
            FSectionNames.append(name);
        }
        for (const IniText::TEntry& e : section.Entries)
            FIni[*at].Entries.append({e.Key, e.Value});
    }
}

void TIniReader::ReadEntries() {
    const TSection* section = FindSection(FSection);
    FEntries = section ? section->Entries : QList<QPair<QString, QString>>();
}

void TIniReader::ReadColumnNames() {
    FColumnNames.clear();
    // Keys as read: a backslash in a plain INI file's key is part of its name
    // (drivers\x64\foo.sys), a properties file's keys have their escapes read.
    for (const auto& e : FEntries)
        FColumnNames.append(e.first);
}

QString TIniReader::DequotedValue(const QString& value, QChar quote) {
    if (value.size() < 2 || value.front() != quote || value.back() != quote)
        return value;
    // Inside the pair every quote is doubled, else the pair stays.
    const QString inner = value.mid(1, value.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i)
        if (inner[i] == quote && (++i == inner.size() || inner[i] != quote))
            return value;
    return FastStringReplace(inner, QString(2, quote), QString(quote), rfReplaceAll);
}
