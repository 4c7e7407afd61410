#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The text rules of the INI source: the lines of a file with sections, read
// as Python's configparser, git and systemd read them, and the lines of a
// file without sections, read as java.util.Properties reads them.
namespace IniText {

struct TEntry {
    QString Key;
    QString Value;
};

struct TSection {
    QString Name;
    QList<TEntry> Entries;
};

// A line that could not be read as it stands, by its number (from 1).
struct TNote {
    int Line = 0;
    QString Text;
};

// Sections and their entries, in file order (a section named twice is listed
// twice). Lines are comments when their first non-blank character is ";" or
// "#". "[name]" starts a section and may be followed by a comment. An entry's
// key ends at the first "=" or ":" (key and value trimmed); a line with
// neither is a key without value. A line after one ending with an unescaped
// backslash continues the value (the backslash goes, the line is taken as
// text); a line indented deeper than its entry's key continues the value on
// a new line, blank lines between kept. Lines before the first section and
// lines that are neither entry nor header go to the notes.
QList<TSection> ReadSections(const QStringList& lines, QList<TNote>& notes);

// The entries of a file without sections, as java.util.Properties reads them:
// leading blanks dropped, "#" and "!" (and, without escapes, ";") start
// comment lines, an unescaped backslash at the end continues the line on the
// next (its leading blanks dropped, taken as text whatever it starts with).
// With escapes (a ".properties" file) the key ends at the first unescaped
// "=", ":" or blank, and escapes are read as Java reads them in keys and
// values, the value's trailing blanks kept; a malformed "\u" escape stays as
// written and goes to the notes. Without escapes backslashes stay as written,
// the key ends at the first "=" or ":", else at the first blank, and the
// value is trimmed.
QList<TEntry> ReadProperties(const QStringList& lines, bool escapes, QList<TNote>& notes);

}  // namespace IniText
