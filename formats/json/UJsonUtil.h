#pragma once
#include <QString>

#include "common/src/json/qlUtils.h"
#include "framework/core/UStringUtil.h"  // FirstLoneSurrogate, EscapeLoneSurrogates

class TBlockTextReader;

// Text tests of JSON files shared by the layout detection, the readers and the
// source.

// True when the line begins with "#" or "//", or begins with "/*" and ends with
// "*/". Callers trim the line first.
bool IsJsonCommentLine(const QString& line);
// True when the first line of the file, trimmed, begins with "[".
bool IsJsonArrayFile(const QString& fileName);
bool IsJsonArrayText(const QString& text);   // begins with "[" and ends with "]"
bool IsJsonObjectText(const QString& text);  // begins with "{" and ends with "}"
// A trimmed line that only closes an object: "}" or "},".
bool IsJsonObjectEndLine(const QString& line);
// The text less the characters up to U+0020 at both ends / at the end.
QString TrimJson(const QString& text);
QString TrimJsonRight(const QString& text);
// The file's text (UTF-8 unless a byte-order mark says otherwise) made
// parseable: an object wrapped directly around an array is unwrapped, "data("
// ... ")" is unwrapped, leading "#" lines are dropped, and text before the
// first "{" is dropped.
QString NormalizeJsonText(const QString& fileName);
QString NormalizeJsonTextOf(const QString& text);
// Opens the file for line reading: encoding by byte-order mark, else UTF-8.
void OpenJsonTextReader(TBlockTextReader& reader, const QString& fileName);
// The encoding of the file's JSON text, by its first bytes (DetectJSONEncoding).
TqlJSONTextEncoding JsonFileEncoding(const QString& fileName);
inline bool IsUtf32(TqlJSONEncoding e) { return e == TqlJSONEncoding::Utf32LE || e == TqlJSONEncoding::Utf32BE; }
