#pragma once
#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

// The escaping rules of XML and HTML output, one function per rule, shared by
// every writer.

// The predefined entity of & < > " and ', or nullptr for any other character.
const char* XmlPredefinedEntity(char32_t c);
// Whether XML 1.0 allows the code point as a character.
bool IsXmlChar(uint32_t codePoint);

// The index of the first character XML 1.0 cannot hold (control characters,
// U+FFFE, U+FFFF, a lone surrogate); -1 when it holds them all.
qsizetype FirstNonXmlChar(QStringView text);

// Element content: the five entities, CR as "&#13;" (a reader would turn it
// into LF), tab and LF as they are; characters XML does not allow (control
// characters, U+FFFE, U+FFFF, lone surrogates) are left out.
QString EscapeXmlText(QStringView text);
// An attribute value: as element content, and tab and LF as "&#9;" and "&#10;"
// (a reader would turn them into blanks).
QString XmlEscapeAttribute(QStringView text);
// HTML text and attribute values: & < > " as entities, ' as "&#39;", CR as
// "&#13;" (a parser would turn it into LF).
QString HtmlEscape(QStringView text);
