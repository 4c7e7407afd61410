#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/src/base/UObject.h"

// INI file access with the rules of the private-profile functions:
// - section and key names match without regard to case (the first match wins);
// - a value is the rest of the line after the first "=", trimmed, with one pair
//   of enclosing double or single quotes removed on reading; no length limit;
// - writing replaces a key's line where it stands, appends a new key after the
//   last line of its section and a new section at the end of the file; every
//   other line (comments, unknown keys, other sections) is kept as it is;
// - every write goes to disk at once, through a temporary file renamed over the
//   old one, so a failure never leaves a half-written file;
// - text with a byte-order mark is decoded by it, else as UTF-8 when valid, else
//   in the ANSI code page; writing keeps the file's encoding and line ends (a new
//   file is UTF-8 without a mark, CR LF);
// - a file that does not exist or cannot be read reads as empty.
// The file is read again when it changed on disk since it was last read.
// Readers of one unchanged file share one reading of it for as long as one of
// them lives (a long session is read once while its options load).
class TIniFile : public TObject {
    QUORLANE_CLASS(TIniFile)
public:
    enum class TEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Ansi };

    explicit TIniFile(QString fileName);
    ~TIniFile() override;

    const QString& FileName() const { return FFileName; }

    virtual QString ReadString(const QString& section, const QString& key, const QString& defaultValue);
    virtual void WriteString(const QString& section, const QString& key, const QString& value);

    // Decimal, or hexadecimal after "0x"/"0X" or "$"; the default when the text is no integer.
    int ReadInteger(const QString& section, const QString& key, int defaultValue);
    void WriteInteger(const QString& section, const QString& key, int value);
    // Read as an integer: non-zero is true. Written as "1" or "0".
    bool ReadBool(const QString& section, const QString& key, bool defaultValue);
    void WriteBool(const QString& section, const QString& key, bool value);

    QStringList ReadSection(const QString& section);  // the key names, in file order
    QStringList ReadSections();                       // the section names, in file order
    bool SectionExists(const QString& section);       // the section holds at least one key
    bool ValueExists(const QString& section, const QString& key);
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // The encoding the file was read in (or will be written in).
    TEncoding Encoding();

    // Raw value of a key (trimmed, quotes kept); false when the key is missing.
    bool FindRawValue(const QString& section, const QString& key, QString& value);

private:
    enum class TLineKind { Other, Section, Key };
    struct TLine {
        QString Text;
        TLineKind Kind = TLineKind::Other;
        QString Name;  // section or key name, trimmed
    };
    // What a reading of the file gives; shared by readers until one writes.
    struct TContent {
        std::vector<TLine> Lines;
        TEncoding Encoding = TEncoding::Utf8;
        QString LineBreak = QStringLiteral("\r\n");
        bool FinalLineBreak = true;
    };
    struct TFileStamp {
        bool Exists = false;
        std::int64_t Size = 0, MTimeSec = 0, MTimeNsec = 0, Inode = 0;
        bool operator==(const TFileStamp&) const = default;
    };

    void Refresh();
    void Save();
    static TLine ParseLine(const QString& text);
    static TFileStamp StampOf(const QString& fileName);
    static std::shared_ptr<TContent> Parse(const QString& fileName);
    static QString Decode(const QByteArray& bytes, TEncoding& encoding);
    const std::vector<TLine>& Lines() const { return FContent->Lines; }
    // The content to change: a copy of its own when another reader shares it.
    TContent& Own();
    // Index of the section's header line, -1 when missing.
    qsizetype FindSection(const QString& section) const;
    // One past the last line of the section that starts at the header index.
    qsizetype SectionEnd(qsizetype header) const;
    qsizetype FindKey(qsizetype header, const QString& key) const;

    QString FFileName;
    std::shared_ptr<TContent> FContent = std::make_shared<TContent>();
    bool FLoaded = false;
    TFileStamp FStamp;
};
