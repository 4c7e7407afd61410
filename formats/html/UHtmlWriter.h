#pragma once
#include <QString>

#include "framework/engine/UFlatFileWriter.h"

// Writes the records as one table on a fixed page: the character set the
// bytes are in, a small style sheet, a header row with the column names and
// one row per record. Names and values are escaped, so markup from a source
// shows as text; a character the page cannot carry (NUL, which readers drop,
// or a C1 control that the encoding cannot hold and whose reference readers
// take for another character) fails its value, so the record goes to the
// bad-row file.
class THtmlWriter : public TFlatFileWriter {
    QUORLANE_CLASS(THtmlWriter)
public:
    THtmlWriter() = default;

    void BeforeWork() override;
    void BeginRow() override;
    void SetValue(int columnIndex, const QString& value) override;
    void Write() override;
    void AfterWork() override;

    // The character set the page declares for a writer encoding name: the
    // program's code page for "ANSI", "utf-16" for the two Unicode forms,
    // "utf-8" otherwise.
    static QString DeclaredCharset(const QString& encodingName);

private:
    // The index of the first character of text that the page cannot carry
    // in its encoding; -1 when it carries them all.
    qsizetype FirstUncarried(QStringView text) const;
    // The reason the character at is not carried, for messages.
    QString UncarriedText(QStringView text, qsizetype at) const;

    QString FLine;
};
