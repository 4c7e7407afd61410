#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "framework/core/UFileUtil.h"
#include "framework/engine/UFileReader.h"
#include "formats/ini/UIniText.h"

// Reads one section of an INI file as a single record: every key of the
// section is a column and its value the column's value. The file's name
// chooses the rules it is read by (IniText::KindOfFile), and the log names
// them: a plain INI file as Windows' profile functions and configparser read
// it, a systemd unit as systemd reads it, a git config file as git reads it,
// a desktop entry as GLib reads it, a ".properties" file as
// java.util.Properties reads it. A file in which those rules find no section
// is read as java.util.Properties reads it, its keys standing under the
// section "Default", escapes read only in a ".properties" file. A column name
// is the key as read; values of plain INI and properties files lose one pair
// of enclosing quotes. Sections named twice are one (names that differ only
// in case too, but in systemd units, git config files and desktop entries);
// a key named twice gives two entries. A section is chosen by its exact name,
// else by the one name that differs from it only in case. A section with an
// empty name ("[]") is listed and chosen as "[]", since an empty section name
// stands for "Default". Lines that cannot be read are logged with their
// numbers. Text is decoded by its byte-order mark, else as UTF-8 when valid,
// else in the ANSI code page.
class TIniReader : public TFileReader {
    QUORLANE_CLASS(TIniReader)
public:
    // The name under which a section with an empty name is listed and read.
    static const QString UnnamedSection;

    TIniReader() { Header = true; }

    // Lines are not counted for the log: that would read the file once more.
    bool CountsLinesOnDemand() override { return true; }

    QString GetPositionText() override { return QStringLiteral(" Row 1"); }
    // Raises when the file has no section of that name (the sample of a
    // preview shows it without columns instead).
    void Open() override;
    void OpenForPreview(int rowCount) override;
    void Close() override {}
    void GotoIndex(int index) override;
    bool HasMore() override { return RowIndex < FRowCount; }
    void Next() override { ++RowIndex; }
    int GetTotalRows() override { return FRowCount; }
    QString GetDescriptionText() override;
    QString ColumnValueNoFileName(int index) override;

    void SetSection(const QString& section) { FSection = section; }
    const QString& Section() const { return FSection; }
    // Sets the section, loads the file again and reads that section's entries
    // (the column names are not rebuilt).
    void SwitchSection(const QString& section);
    // Loads the file and lists its sections ("Default" for a properties file).
    const QStringList& ReadSectionNames();
    const QStringList& SectionNames() const { return FSectionNames; }
    // The entries of the chosen section as "key=value" lines.
    QStringList EntryLines() const;

    // A value that starts with the quote and is closed by it at its end loses
    // the pair, a doubled quote inside standing for one; others stay unchanged.
    static QString DequotedValue(const QString& value, QChar quote);

private:
    void OpenSection();
    bool HasSection() const;
    struct TSection {
        QString Name;
        QList<QPair<QString, QString>> Entries;
    };
    // The section named, by the rules above; null when there is none.
    const TSection* FindSection(const QString& name) const;

    void LoadFile();
    QList<IniText::TSection> CleanLines(const QStringList& lines, bool escapes, QList<IniText::TNote>& notes);
    void LoadSections(const QList<IniText::TSection>& sections);
    void ReadEntries();
    void ReadColumnNames();

    QList<TSection> FIni;  // the in-memory INI of the file
    QString FLoadedName;   // the file FIni was read from, at this version
    TFileVersion FLoadedVersion;
    QString FSection;
    QStringList FSectionNames;
    QList<QPair<QString, QString>> FEntries;
    int FRowCount = 0;
    IniText::TKind FKind = IniText::TKind::Plain;  // the rules the file was read by
    bool FDequotes = true;                         // values lose one pair of enclosing quotes
};
