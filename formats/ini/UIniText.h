#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The text rules of the INI source. A file is read by the rules of its kind,
// which its name chooses (KindOfFile): each kind as the program that reads
// such files reads it. A file in which its kind's rules find no section is
// read as java.util.Properties reads it.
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
    bool Header = false;  // a section header the kind refuses
};

enum class TKind {
    Plain,       // Windows' profile functions and Python's configparser
    Systemd,     // systemd's unit files and their drop-ins
    Git,         // git config -f FILE
    Desktop,     // GLib's key file reader (desktop entries)
    Properties,  // java.util.Properties, escapes read
};

// The kind a file's name chooses: ".properties"; the unit suffixes of systemd
// (".service", ".socket", ".timer", ".mount", ".automount", ".swap", ".path",
// ".slice", ".scope", ".target", ".network", ".netdev", ".link") and ".conf"
// in a folder whose name ends in ".d"; ".gitconfig", "gitconfig",
// ".gitmodules" and "config" inside a ".git" folder or a "git" folder;
// ".desktop" and ".directory". Any other name is a plain INI file. Suffixes
// match without regard to case.
TKind KindOfFile(const QString& fileName);
// The kind as the log names it ("a systemd unit").
QString KindText(TKind kind);
// Sections of the kind keep names that differ only in case apart.
bool SectionNamesKeepCase(TKind kind);
// A value of the kind loses one pair of enclosing quotes (Windows' rule).
bool DequotesValues(TKind kind);

// Sections and their entries, in file order (a section named twice is listed
// twice), read by the rules of the kind (not Properties):
// - Plain: ";" and "#" start comment lines; a header is "[" up to the last
//   "]" of its line, whatever follows (a following text that is no comment
//   goes to the notes); a key ends at the first "=" or ":", key and value
//   trimmed, a line with neither is a key without value; a line indented
//   deeper than its entry's key continues the value on a new line, blank
//   lines between kept; a backslash is text wherever it stands.
// - Systemd: ";" and "#" start comment lines, also inside a continuation; a
//   line ending in an odd number of backslashes continues on the next one,
//   its last backslash becoming a blank; a header is a whole line "[name]";
//   a key ends at the first "="; indented lines are lines like any other.
// - Git: as git config reads the file (ReadGitConfig).
// - Desktop: "#" starts comment lines; a header is "[name]" followed by
//   nothing but blanks; a key ends at the first "=", its trailing blanks
//   dropped; the value keeps its trailing blanks and its escapes "\s", "\n",
//   "\t", "\r" and "\\" are read (any other escape is kept as written and
//   goes to the notes); no line continues another.
// Lines before the first section and lines the kind cannot read go to the
// notes; below a header the kind refuses (a note marked Header), the lines up
// to the next header are not read.
QList<TSection> ReadSections(const QStringList& lines, TKind kind, QList<TNote>& notes);

// The sections of a git config file as "git config -f FILE --list" gives
// them: a section "[core]" is named "core", one with a subsection
// "[remote \"origin\"]" "remote.origin" (section names in lower case, the
// subsection as written); key names in lower case; values with git's quotes,
// escapes ("\"", "\\", "\t", "\n", "\b"), comments and continuations read.
// A line git refuses goes to the notes and the rest of it is not read.
QList<TSection> ReadGitConfig(const QStringList& lines, QList<TNote>& notes);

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
