#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>

// The text encodings a file writer can produce.
enum class TWriterEncoding { Ansi, Utf8, Utf8Bom, Utf16LE, Utf16BE };

// "ANSI", "UTF-8", "UTF-8 + BOM", "Unicode", "Unicode Big Endian", compared
// without case. Any other name (also the empty one) raises.
TWriterEncoding WriterEncodingFromName(const QString& name);

// The byte-order mark written at the start of a file: EF BB BF, FF FE, FE FF, or none.
QByteArray WriterEncodingBom(TWriterEncoding encoding);

// The text in the encoding; ANSI through the program's code page. A lone
// surrogate in UTF-8 output becomes "?", as QString::toUtf8 writes it.
QByteArray EncodeWriterText(TWriterEncoding encoding, QStringView text);
// The same, appended to out (its buffer is reused).
void AppendWriterText(TWriterEncoding encoding, QStringView text, QByteArray& out);
// Writes the UTF-8 of text as AppendWriterText does, at most 3 bytes per
// UTF-16 unit, from d on; returns the end of what it wrote.
char* EncodeUtf8(QStringView text, char* d);
