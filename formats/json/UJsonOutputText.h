#pragma once
#include <QString>
#include <QStringView>

// Checks and escapes of the JSON text that writers produce: strict JSON
// (no comments, no trailing commas, no bare words), so that any JSON reader
// takes what is written.
namespace JsonOutput {

// A number as the JSON grammar has it: -?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?
bool IsNumberText(QStringView text);
// One complete JSON value of any kind, with blanks around it allowed; nesting
// deeper than maxDepth is refused.
bool IsValueText(QStringView text, int maxDepth = 512);
// The text as the body of a JSON string: backslash, double quote, control
// characters and lone surrogates escaped.
void AppendEscaped(QString& out, QStringView text);
QString Escaped(QStringView text);

}  // namespace JsonOutput
