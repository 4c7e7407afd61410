#pragma once
#include <memory>

#include "framework/engine/UFileWriter.h"
#include "framework/engine/UWriterEncoding.h"
#include "platform/UAnsiCodePage.h"
#include "platform/USafeFile.h"

// What the output gets for a character that its encoding cannot hold.
enum class TUnencodable {
    Refuse,        // WriteText raises: the text is not written
    XmlReference,  // "&#xHHHH;", for text and attribute values of XML and HTML
    JsonEscape,    // a backslash, "u" and four hex digits (two such for a surrogate pair), for JSON strings
};

// A file writer with one sequential output file in a text encoding. The output
// goes to a temporary file beside the target and replaces the target only in
// AfterWork, so a run that fails before never leaves a half-written file there.
class TFlatFileWriter : public TFileWriter {
    QUORLANE_CLASS(TFlatFileWriter)
public:
    TFlatFileWriter() = default;
    ~TFlatFileWriter() override;

    // Checks the target (CheckTarget), makes the folder, takes the target's
    // lock (raises ESharingViolation when another run holds it), opens the
    // temporary output and writes the byte-order mark. The target stays as it
    // is until AfterWork.
    void OpenFile();
    void WriteBom();
    // Appends the text in the writer's encoding; no line end is added. A
    // character that the encoding cannot hold is escaped as Unencodable says,
    // or, when refused, raises with nothing of the text written.
    void WriteText(QStringView text);
    void WriteText(const QString& text) { WriteText(QStringView(text)); }
    // Appends bytes already in the writer's encoding. Output is gathered and
    // handed to the file in large pieces; a failed write raises EWriteError
    // from the call that hands it over.
    void WriteEncoded(const char* data, qsizetype size);
    // Room for size more bytes at the end of the gathered output, valid until
    // the next call; the caller fills all of them, then calls EndAppend.
    char* AppendSpace(qsizetype size);
    void EndAppend();
    // Hands the gathered output to the file.
    void FlushOutput();
    // Puts the output in place of the target, an existing target kept as
    // "<target>.bak"; nothing when no file is open. A failure raises
    // EWriteError with the target as it was.
    void AfterWork() override;
    // Drops the output of an unfinished run; the target stays as it was.
    void CancelFile();
    void CancelWork() override { CancelFile(); }
    bool IsFileOpen() const { return FStream != nullptr; }

    // With an escape, the output holds a character only where readers of the
    // code page read it back: Windows-1252's unassigned bytes are not used.
    void SetUnencodable(TUnencodable handling);
    TUnencodable Unencodable() const { return FUnencodable; }
    // Whether the output encoding holds the code point (the Unicode ones hold
    // every character; ANSI is the program's code page).
    bool CanEncode(char32_t c) const;
    // The index of the first character of text that the output encoding
    // cannot hold; -1 when it holds them all.
    qsizetype FirstUnencodable(QStringView text) const;
    // Raises, naming the column, the character and the encoding, when the
    // output encoding cannot hold every character of the column's value.
    void CheckEncodable(int columnIndex, QStringView value) const;
    // How messages name the output encoding: the code page for ANSI.
    QString EncodingText() const;

protected:
    std::unique_ptr<TFileReplacement> FStream;
    TWriterEncoding FEncoding = TWriterEncoding::Utf8;

private:
    // The code page encoder of ANSI output; nullptr for the Unicode encodings.
    TCodePageEncoder* AnsiEncoder() const;
    // Appends text with each character the code page cannot hold escaped.
    void AppendEscapingUnencodable(QStringView text);

    // Hands bytes to the open file; raises EWriteError when it fails.
    void WriteToStream(const char* data, qsizetype size);

    QByteArray FPending;  // output not yet handed to the file
    TUnencodable FUnencodable = TUnencodable::Refuse;
    mutable std::unique_ptr<TCodePageEncoder> FAnsiEncoder;
    mutable QString FAnsiEncoderFor;  // the encoding name FAnsiEncoder was made for
};
