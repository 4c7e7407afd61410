#pragma once
#include <climits>
#include <memory>
#include <QString>
#include <QStringList>

// Reading and writing the values of a session file in the value forms that
// every options object uses: texts, integers (decimal; "0x" hexadecimal on
// reading), booleans ("1"/"0" or "-1"/"0", read alike) and lists joined by "|".
//
// A reader opens the file once, on the expanded path; a missing or unreadable
// file reads as if every key were missing. Names compare without case.
class TMyIniFile;
class TIniFile;

class TSessionReader {
public:
    explicit TSessionReader(const QString& fileName);
    ~TSessionReader();

    bool ValueExists(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& def = QString()) const;
    // The key's whole number (decimal, or "0x"/"$" hexadecimal), def when the key
    // is missing or empty. A value that is no whole number, or one outside
    // min..max, raises an Exception naming the key, the value and the file.
    int ReadInteger(const QString& section, const QString& key, int def, int min = INT_MIN, int max = INT_MAX) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    // The list form: the value cut at every "|". An empty value gives an
    // empty list (callers decide what they keep then).
    QStringList ReadList(const QString& section, const QString& key) const;
    // The text of a list value, before it is split. A pair of quotes around
    // the whole value is the file's quoting and is taken off, except where the
    // list quotes its own items (itemsQuoted) and the value's first and last
    // items are quoted: "a b.csv","c.csv" is read as written. The pair that
    // the writer adds (SessionStoredText) is always taken off.
    QString ReadListText(const QString& section, const QString& key, bool itemsQuoted) const;
    QStringList SectionNames() const;
    const QString& FileName() const { return FFileName; }

private:
    QString FFileName;
    std::unique_ptr<TMyIniFile> FIni;
};

// Writes keys into an existing file, replacing a key where it stands or
// appending it at the end of its section; other keys and sections are kept.
// A value never holds CR or LF: each becomes a blank, so a value cannot start a
// new key or section. Raises "Cannot write session file <name>" when the file
// cannot be written.
class TSessionWriter {
public:
    explicit TSessionWriter(const QString& fileName);
    ~TSessionWriter();

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);      // "1"/"0"
    void WriteBoolText(const QString& section, const QString& key, bool value);  // "-1"/"0"
    void WriteList(const QString& section, const QString& key, const QStringList& items);
    // An older key that a key just written replaces (see TSessionKeyRecord).
    void NoteReplaced(const QString& section, const QString& key);

private:
    std::unique_ptr<TIniFile> FIni;
};

// While one lives (a session being saved), the keys written into session files
// are noted, and so are the older keys they replace. RemoveReplaced then takes
// out of the file every older key that no options object wrote itself: a key
// that another type still uses as its own (the Excel source's Header) stays,
// and so does every key that nothing replaces. The file then reads back as it
// was saved, instead of an older key deciding where the new one holds its default.
class TSessionKeyRecord {
public:
    TSessionKeyRecord();
    ~TSessionKeyRecord();
    TSessionKeyRecord(const TSessionKeyRecord&) = delete;
    TSessionKeyRecord& operator=(const TSessionKeyRecord&) = delete;

    static void NoteWritten(const QString& section, const QString& key);
    static void NoteReplaced(const QString& section, const QString& key);
    void RemoveReplaced(const QString& fileName) const;

private:
    static TSessionKeyRecord*& Current();
    TSessionKeyRecord* FOuter;
    QStringList FWritten;   // "section\nkey", lower case
    QStringList FReplaced;  // likewise
};

// Every CR and every LF replaced by one blank.
QString SessionValueText(const QString& text);
// SessionValueText as the line holds it: inside one more pair of double quotes
// when the reader would change it otherwise (blanks at either end, which it
// trims, or a pair of enclosing quotes, which it removes), so that every value
// reads back as written: "a b.csv",c.csv,"d e.csv" is written
// ""a b.csv",c.csv,"d e.csv"".
QString SessionStoredText(const QString& text);

// A flag as session files of the older form hold it: "-1" or "0".
QString BoolToStr(bool value);

// The whole number that a session file's value gives a key: decimal, or "0x" or
// "$" hexadecimal, between min and max. Anything else raises an Exception that
// names the key, the value and the session file.
int SessionInteger(const QString& text, const QString& key, const QString& fileName, int min = INT_MIN,
                   int max = INT_MAX);

// The platform's Boolean text: any integer (non-zero is true), "True" or
// "False" without regard to case; raises for anything else.
bool BooleanFromText(const QString& text);

// " in session file "<file>"." for a message about a value of the session;
// "." when the session has no file yet.
QString InSessionFile(const QString& sessionFile);

// A destination's "Encoding"; older files have only the Boolean "UseUnicode",
// which gives "Unicode" or "ANSI".
QString ReadDestEncoding(const TSessionReader& r, const QString& section);
