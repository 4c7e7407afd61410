#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/src/base/UTextValue.h"
#include "common/src/base/UXmlEscape.h"  // IsXmlChar, XmlPredefinedEntity

// Text conversions of the XML library. Texts are UTF-8 byte strings inside;
// wide texts are QString (UTF-16).

// Removes leading and trailing bytes below 33; whether any were removed.
bool TrimBlanks(std::string& text);
// Every byte is one TrimBlanks removes.
bool IsBlankText(std::string_view text);
// Removes each CR that directly precedes an LF.
std::string CrLfToLf(const std::string& text);
// With style 1 (CR LF) a CR is put before every LF not already after one.
std::string LfToCrLf(const std::string& text, int lineEndStyle);
std::string CommaToDot(std::string text);
// Removes blanks, tabs, CR and LF.
std::string RemoveWhitespace(const std::string& text);
// Each tab, CR and LF as a space: the blanks of an attribute value's text as the file stores it.
std::string BlanksAsSpaces(std::string text);
// The separator before the first character, before every run of length
// characters, and at the end; unchanged for an empty separator or length <= 0.
std::string InsertLineBreaks(const std::string& text, const std::string& separator, int length);

// Internal general entities of a document: name -> replacement text as
// declared (references in it are expanded where the entity is used).
using TxdEntityMap = std::unordered_map<std::string, std::string>;
// The replacement text of the entity named (without "&" and ";") among the
// declarations; null when there are none or it is not declared.
const std::string* LookupDtdEntity(const TxdEntityMap* entities, std::string_view name);
// The five characters " & ' < > as their predefined entities; every other
// byte as it is (a text without any of them comes back unchanged).
std::string EscapeText(std::string_view text);
// The library's fixed number format ("." decimal point, "," thousands), so
// that typed values do not depend on the user's regional settings.
const QLocale& XmlFormatSettings();
// The most bytes one entity may expand to, and one value with its entities.
constexpr size_t MaxEntityExpansion = size_t(1) << 20;
constexpr size_t MaxExpandedValue = size_t(64) << 20;
// Across a document, the text its entities add may grow beyond
// EntityAmplificationFloor bytes only while it stays within
// MaxEntityAmplification times the document's own size.
constexpr uint64_t EntityAmplificationFloor = uint64_t(8) << 20;
constexpr uint64_t MaxEntityAmplification = 100;
// The most bytes a document's entities may add to its values.
uint64_t EntityExpansionBound(uint64_t documentBytes);
// The five predefined references (exact case) become their characters,
// character references (&#233; &#x41;) the characters they name, and a
// reference to an entity of the map its replacement text, expanded in turn;
// a reference to a code point XML does not allow, and every other reference,
// stays as written and sets *unknownKept. A value that would grow beyond
// MaxExpandedValue raises (ValueTooLongText). *entityBytes gets the bytes that
// references to the map's entities put in. In an attribute value (attribute)
// each blank an entity brings is a space, as XML normalises attribute values.
std::string ReplaceEntities(const std::string& text, bool* unknownKept = nullptr,
                            const TxdEntityMap* entities = nullptr, size_t* entityBytes = nullptr,
                            bool attribute = false);
QString ValueTooLongText();
// An internal entity's replacement text: its literal with each character
// reference replaced, as XML does where the entity is declared (a reference
// to another entity stays, expanded where the entity is used).
std::string EntityReplacementText(const std::string& literal);
// The expanded size of each entity of a map (no entity refers to itself).
using TxdEntitySizes = std::unordered_map<std::string, uint64_t>;
// The size of a text once ReplaceEntities has expanded it, at most (an
// entity nested past the depth that is expanded counts whole), and in
// entityBytes what the map's entities add.
uint64_t ExpandedSize(std::string_view text, const TxdEntityMap& entities, const TxdEntitySizes& sizes,
                      uint64_t& entityBytes);
// The offset of the first reference in text, from `from` on, that cannot be
// read, with what is wrong in `what`: a character reference to no code point
// XML allows, or an entity other than the five predefined ones for which
// declared(name) is false. A "&" that starts no reference ("a & b") is text
// and passes. npos when every reference is sound.
size_t FindBadReference(std::string_view text, size_t from, const std::function<bool(std::string_view)>& declared,
                        std::string& what);
// Checks that every entity of the map expands to at most MaxEntityExpansion
// bytes and refers to itself through no chain of references; the error text
// naming the first that does not, or empty (then *sizes gets their sizes).
std::string CheckEntityExpansion(const TxdEntityMap& entities, TxdEntitySizes* sizes = nullptr);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, uint32_t codePoint);

// Names compared without regard to case (as wide texts).
bool SameTextUtf8(std::string_view a, std::string_view b);
// A leading U+FEFF is kept: a document's own mark never reaches a text.
inline QString Utf8ToWideString(std::string_view text) { return FromUtf8Value(text); }
inline std::string WideToUtf8String(const QString& text) { return text.toStdString(); }
// 1 for a byte below 192 or a broken form; else 2, 3 or 4 for a complete form.
int Utf8SequenceLength(const char* data, size_t size);
// UTF-8 to 16-bit units; forms beyond U+FFFF become surrogate pairs; the bytes
// of a broken form are dropped.
std::vector<uint16_t> Utf8DecodeToUnits(std::string_view text);

// Typed value texts.
std::string BoolToXmlText(bool value);
std::string IntToXmlText(int32_t value);
std::string Int64ToXmlText(int64_t value);
// Raises "significant digits out of range" for digits outside 1..9.
std::string FloatToXmlText(double value, int significantDigits, bool exponentAllowed);
// Minutes, positive west of UTC.
int LocalTimeBias();
std::string DateTimeToIsoText(const QDateTime& value, bool withDate, bool withTime, int fractionDigits,
                              bool withOffset);
// Raises for text that does not read as a date-time.
QDateTime IsoTextToDateTime(const std::string& text, bool toLocalTime);
QDateTime IsoTextToDateTimeDef(const std::string& text, const QDateTime& def, bool toLocalTime);
// "True"/"False" in any case or an integer (0 false); false when neither.
bool TryXmlTextToBool(const std::string& text, bool& value);
// Decimal with an optional sign, or hexadecimal after "$" or "0x".
bool TryXmlTextToInt64(const std::string& text, int64_t& value);
// "." as decimal point, no thousands separators.
bool TryXmlTextToFloat(const std::string& text, double& value);

std::string EncodeBase64Text(const uint8_t* data, size_t count);
// Raises "missing data in binary stream" when the text is too short.
void DecodeBase64Text(const std::string& text, uint8_t* buffer, size_t count);
// Raises "error while calculating streamlength" for an odd count.
void DecodeHexText(const std::string& text, uint8_t* buffer, size_t count);
