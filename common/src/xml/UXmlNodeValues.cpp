// Typed values of nodes, attributes and child elements.
#include <cmath>
#include <limits>

#include "common/src/base/UException.h"
#include "common/src/xml/UXmlDocument.h"
#include "common/src/xml/UXmlNode.h"
#include "common/src/xml/UXmlTextUtil.h"
#include "platform/UAnsiCodePage.h"

namespace {

// Converts between the text that XML nodes store and typed values, for a node itself, its
// attributes and its child elements. Reading fetches the text and tries to parse it; on failure
// the Def methods hand back the caller's default, while the plain GetValueAs methods report an
// error. Child readers look the child up by name and pass the work to that child's own reader.
// Writing turns the value into text first, and the attribute and child setters that take a default
// skip a value equal to it unless the document's WriteDefaultValues is set. That switch, the float
// format and the time offset come from FDocument, which is used without a null test.
Exception ConvertError(const std::string& text, const char* type) {
    return Exception(QStringLiteral("'") + QString::fromStdString(text) + QStringLiteral("' is not a valid ") +
                     QLatin1String(type));
}

// Parses into 64 bits and then narrows, so a number too large for 32 bits is refused instead of
// being cut. The output is assigned only on success.
bool ToInt32(const std::string& text, int32_t& value) {
    int64_t v = 0;
    if (!TryXmlTextToInt64(text, v))
        return false;
    // The parsed number no longer tells how it was written, so the notation is looked up in the
    // text again.
    const bool hex = text.find('$') != std::string::npos || text.find("0x") != std::string::npos ||
                     text.find("0X") != std::string::npos;
    // Hexadecimal text may use all 32 bits as a pattern: a parsed 4294967295 (FFFFFFFF) becomes -1
    // here, while the same number written in decimal fails the range check below. Hexadecimal
    // values beyond 32 bits skip this step and are refused there too.
    if (hex && v >= 0 && v <= int64_t(std::numeric_limits<uint32_t>::max()))
        v = int32_t(uint32_t(v));
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    value = int32_t(v);
    return true;
}

// ANSI bytes and UTF-8 texts, through the program's ANSI code page.
std::string AnsiToUtf8(const QByteArray& text) { return WideToUtf8String(AnsiCodePage::Decode(text)); }
QByteArray Utf8ToAnsi(const std::string& text) { return AnsiCodePage::Encode(Utf8ToWideString(text)); }

// Default desktop colours of the system colour indexes 0 to 30, as 0xRRGGBB.
constexpr uint32_t kSystemColors[] = {0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
                                      0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,
                                      0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
                                      0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};

}  // namespace

// Resolves a colour value to plain colour components. Values from zero up pass through unchanged;
// a negative one is taken as a system colour reference, with FF in the top byte and the index in
// the lowest.
uint32_t XmlColorToRGB(int32_t color) {
    if (color >= 0)
        return uint32_t(color);
    const uint32_t index = uint32_t(color) & 0xFF;
    // The two middle bytes must be zero and the index inside the table, otherwise the result is 0.
    // So 0xFF00001E gives the last entry, while 0xFF00001F and -1 both give 0.
    if ((uint32_t(color) & 0xFFFFFF00u) != 0xFF000000u || index >= std::size(kSystemColors))
        return 0;
    // Colour values hold red in the low byte.
    const uint32_t rgb = kSystemColors[index];
    // Swaps the table's red and blue: index 13 holds 0x3399FF and comes back as 0xFF9933.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

bool TXmlNode::GetValueAsBoolDef(bool def) const {
    bool v = def;
    return TryXmlTextToBool(GetValue(), v) ? v : def;
}

// Text passes through CommaToDot before parsing, so a decimal comma is turned into a dot.
// ChildAsFloatDef gets the same treatment because it ends here; GetValueAsFloat and
// AttributeAsFloatDef parse the text as it stands.
double TXmlNode::GetValueAsFloatDef(double def) const {
    double v = def;
    return TryXmlTextToFloat(CommaToDot(GetValue()), v) ? v : def;
}

QDateTime TXmlNode::GetValueAsDateTimeDef(const QDateTime& def) const {
    return IsoTextToDateTimeDef(GetValue(), def, false);
}

int32_t TXmlNode::GetValueAsIntegerDef(int32_t def) const {
    int32_t v = def;
    return ToInt32(GetValue(), v) ? v : def;
}

int64_t TXmlNode::GetValueAsInt64Def(int64_t def) const {
    int64_t v = def;
    return TryXmlTextToInt64(GetValue(), v) ? v : def;
}

// Throws where GetValueAsBoolDef would fall back, so use it for values that must be present and
// well formed. The message quotes the offending text.
bool TXmlNode::GetValueAsBool() const {
    bool v = false;
    if (!TryXmlTextToBool(GetValue(), v))
        throw ConvertError(GetValue(), "Boolean value");
    return v;
}

double TXmlNode::GetValueAsFloat() const {
    double v = 0;
    if (!TryXmlTextToFloat(GetValue(), v))
        throw ConvertError(GetValue(), "floating point value");
    return v;
}

QDateTime TXmlNode::GetValueAsDateTime() const { return IsoTextToDateTime(GetValue(), false); }

// Also throws for a number that parses but does not fit 32 bits: decimal 3000000000 is an error
// here and a valid result in GetValueAsInt64.
int32_t TXmlNode::GetValueAsInteger() const {
    int32_t v = 0;
    if (!ToInt32(GetValue(), v))
        throw ConvertError(GetValue(), "integer value");
    return v;
}

int64_t TXmlNode::GetValueAsInt64() const {
    int64_t v = 0;
    if (!TryXmlTextToInt64(GetValue(), v))
        throw ConvertError(GetValue(), "integer value");
    return v;
}

void TXmlNode::SetValueAsBool(bool value) { SetValue(BoolToXmlText(value)); }
// Digits and the use of an exponent are document settings, so the same number can be stored as
// different text in two documents.
void TXmlNode::SetValueAsFloat(double value) {
    SetValue(FloatToXmlText(value, FDocument->FloatDigits, FDocument->FloatExponentAllowed));
}
void TXmlNode::SetValueAsDate(const QDateTime& value) { SetValue(DateTimeToIsoText(value, true, false, 0, false)); }
void TXmlNode::SetValueAsTime(const QDateTime& value) {
    SetValue(DateTimeToIsoText(value, false, true, 0, FDocument->UseLocalTimeOffset));
}
void TXmlNode::SetValueAsDateTime(const QDateTime& value) {
    SetValue(DateTimeToIsoText(value, true, true, 0, FDocument->UseLocalTimeOffset));
}
void TXmlNode::SetValueAsInteger(int32_t value) { SetValue(IntToXmlText(value)); }
void TXmlNode::SetValueAsInt64(int64_t value) { SetValue(Int64ToXmlText(value)); }

bool TXmlNode::AttributeAsBoolDef(const std::string& name, bool def) const {
    bool v = def;
    return TryXmlTextToBool(GetAttributeValueByName(name), v) ? v : def;
}

int32_t TXmlNode::AttributeAsIntegerDef(const std::string& name, int32_t def) const {
    int32_t v = def;
    return ToInt32(GetAttributeValueByName(name), v) ? v : def;
}

int64_t TXmlNode::AttributeAsInt64Def(const std::string& name, int64_t def) const {
    int64_t v = def;
    return TryXmlTextToInt64(GetAttributeValueByName(name), v) ? v : def;
}

double TXmlNode::AttributeAsFloatDef(const std::string& name, double def) const {
    double v = def;
    return TryXmlTextToFloat(GetAttributeValueByName(name), v) ? v : def;
}

// An attribute that exists with an empty value yields the default, just like a missing one.
// ChildAsStringDef differs: a child that exists returns its text even when that is empty.
std::string TXmlNode::AttributeAsStringDef(const std::string& name, const std::string& def) const {
    const std::string v = GetAttributeValueByName(name);
    return v.empty() ? def : v;
}

QString TXmlNode::AttributeAsUnicodeStringDef(const std::string& name, const QString& def) const {
    const std::string v = GetAttributeValueByName(name);
    return v.empty() ? def : Utf8ToWideString(v);
}

QByteArray TXmlNode::AttributeAsAnsiStringDef(const std::string& name, const QByteArray& def) const {
    const std::string v = GetAttributeValueByName(name);
    return v.empty() ? def : Utf8ToAnsi(v);
}

QDateTime TXmlNode::AttributeAsDateTimeDef(const std::string& name, const QDateTime& def) const {
    return IsoTextToDateTimeDef(GetAttributeValueByName(name), def, FDocument->UseLocalTimeOffset);
}

bool TXmlNode::ChildAsBoolDef(const std::string& name, bool def) const {
    const TXmlNode* c = ChildByName(name);
    return c ? c->GetValueAsBoolDef(def) : def;
}

// A missing child resets the whole pen to a default-constructed one. If the child exists, each of
// the four fields is assigned, from its entry or from the fallback given here, so none of them
// keeps its earlier value.
void TXmlNode::ChildToPen(const std::string& name, TxdPen& pen) const {
    const TXmlNode* c = ChildByName(name);
    if (!c) {
        pen = TxdPen();
        return;
    }
    pen.Color = c->ChildAsColorDef("Color", 0);
    pen.Mode = c->ChildAsIntegerDef("Mode", 4);
    pen.Style = c->ChildAsIntegerDef("Style", 0);
    pen.Width = c->ChildAsIntegerDef("Width", 1);
}

void TXmlNode::ChildToBrush(const std::string& name, TxdBrush& brush) const {
    const TXmlNode* c = ChildByName(name);
    if (!c) {
        brush.Bitmap.clear();
        brush.Color = 0xFFFFFF;
        brush.Style = 0;
        return;
    }
    brush.Color = c->ChildAsColorDef("Color", 0xFFFFFF);
    brush.Style = c->ChildAsIntegerDef("Style", 0);
}

QDateTime TXmlNode::ChildAsDateTimeDef(const std::string& name, const QDateTime& def) const {
    const TXmlNode* c = ChildByName(name);
    return c ? c->GetValueAsDateTimeDef(def) : def;
}

double TXmlNode::ChildAsFloatDef(const std::string& name, double def) const {
    const TXmlNode* c = ChildByName(name);
    return c ? c->GetValueAsFloatDef(def) : def;
}

int32_t TXmlNode::ChildAsIntegerDef(const std::string& name, int32_t def) const {
    const TXmlNode* c = ChildByName(name);
    return c ? c->GetValueAsIntegerDef(def) : def;
}

int64_t TXmlNode::ChildAsInt64Def(const std::string& name, int64_t def) const {
    const TXmlNode* c = ChildByName(name);
    return c ? c->GetValueAsInt64Def(def) : def;
}

// The default is used only when no such child exists; an empty child gives an empty string.
std::string TXmlNode::ChildAsStringDef(const std::string& name, const std::string& def) const {
    const TXmlNode* c = ChildByName(name);
    return c ? c->GetValue() : def;
}

// The default makes the round trip through UTF-8 as well, so one lookup serves both the found and
// the missing case.
QString TXmlNode::ChildAsUnicodeStringDef(const std::string& name, const QString& def) const {
    return Utf8ToWideString(ChildAsStringDef(name, WideToUtf8String(def)));
}

// Both stored text and default end in Utf8ToAnsi, so the bytes returned always come from encoding
// with the program's code page, even when the child is missing.
QByteArray TXmlNode::ChildAsAnsiStringDef(const std::string& name, const QByteArray& def) const {
    return Utf8ToAnsi(ChildAsStringDef(name, AnsiToUtf8(def)));
}

namespace {

// Reuses an attribute of that name if there is one, so setting a value twice replaces the text
// instead of adding a second attribute.
void SetAttributeText(TXmlNode& node, const std::string& name, const std::string& text) {
    if (TXmlNode* a = node.GetAttributeByName(name))
        a->SetValue(text);
    else
        node.AddAttribute(name, text);
}

}  // namespace

// With WriteDefaultValues off, a value equal to the default leaves the node untouched: nothing is
// added, and an attribute already there keeps its text. A caller reading an omitted value gets it
// back only by passing the same default to the reader. The other attribute setters follow the same
// pattern.
void TXmlNode::SetAttributeAsInteger(const std::string& name, int32_t value, int32_t def) {
    if (FDocument->WriteDefaultValues || value != def)
        SetAttributeText(*this, name, IntToXmlText(value));
}

void TXmlNode::SetAttributeAsInt64(const std::string& name, int64_t value, int64_t def) {
    if (FDocument->WriteDefaultValues || value != def)
        SetAttributeText(*this, name, Int64ToXmlText(value));
}

// The comparison is exact, without tolerance: 0.1 + 0.2 against a default of 0.3 counts as
// different and is written. NaN differs from every default, itself included, so it is written too.
void TXmlNode::SetAttributeAsFloat(const std::string& name, double value, double def) {
    if (FDocument->WriteDefaultValues || value != def)
        SetAttributeText(*this, name, FloatToXmlText(value, FDocument->FloatDigits, FDocument->FloatExponentAllowed));
}

void TXmlNode::SetAttributeAsString(const std::string& name, const std::string& value, const std::string& def) {
    if (FDocument->WriteDefaultValues || value != def)
        SetAttributeText(*this, name, value);
}

void TXmlNode::SetAttributeAsUnicodeString(const std::string& name, const QString& value, const QString& def) {
    if (FDocument->WriteDefaultValues || value != def)
        SetAttributeText(*this, name, WideToUtf8String(value));
}

// Value and default are compared as raw ANSI bytes; only text that is really stored gets converted
// to UTF-8.
void TXmlNode::SetAttributeAsAnsiString(const std::string& name, const QByteArray& value, const QByteArray& def) {
    if (FDocument->WriteDefaultValues || value != def)
        SetAttributeText(*this, name, AnsiToUtf8(value));
}

void TXmlNode::SetAttributeAsDateTime(const std::string& name, const QDateTime& value, const QDateTime& def) {
    if (FDocument->WriteDefaultValues || value != def)
        SetAttributeText(*this, name, DateTimeToIsoText(value, true, true, 0, FDocument->UseLocalTimeOffset));
}

void TXmlNode::SetAttributeAsBool(const std::string& name, bool value, bool def) {
    if (FDocument->WriteDefaultValues || value != def)
        SetAttributeText(*this, name, BoolToXmlText(value));
}

void TXmlNode::SetChildAsBool(const std::string& name, bool value, bool def) {
    if (FDocument->WriteDefaultValues || value != def)
        WriteChildValue(name, BoolToXmlText(value));
}

// The child element is found or added before any field is compared with its default, so it can
// exist with fewer than four entries. If no child can be had, nothing is written.
void TXmlNode::SetChildFromPen(const std::string& name, const TxdPen& pen) {
    TXmlNode* c = FindOrAddChild(name);
    if (!c)
        return;
    c->SetChildAsColor("Color", pen.Color);
    c->SetChildAsInteger("Mode", pen.Mode, 0);
    c->SetChildAsInteger("Style", pen.Style, 0);
    c->SetChildAsInteger("Width", pen.Width, 0);
}

void TXmlNode::SetChildFromBrush(const std::string& name, const TxdBrush& brush) {
    TXmlNode* c = FindOrAddChild(name);
    if (!c)
        return;
    c->SetChildAsColor("Color", brush.Color);
    c->SetChildAsInteger("Style", brush.Style, 0);
}

// System colours are resolved before storing, so the file holds the actual colour and not the
// reference: -16777203 (0xFF00000D) is written as $00FF9933. The comparison with the default 0
// also uses the resolved value.
void TXmlNode::SetChildAsColor(const std::string& name, int32_t color) {
    SetChildAsHex(name, XmlColorToRGB(color), 8, 0);
}

void TXmlNode::SetChildAsDateTime(const std::string& name, const QDateTime& value, const QDateTime& def) {
    if (FDocument->WriteDefaultValues || value != def)
        WriteChildValue(name, DateTimeToIsoText(value, true, true, 0, FDocument->UseLocalTimeOffset));
}

void TXmlNode::SetChildAsFloat(const std::string& name, double value, double def) {
    if (FDocument->WriteDefaultValues || value != def)
        WriteChildValue(name, FloatToXmlText(value, FDocument->FloatDigits, FDocument->FloatExponentAllowed));
}

// The digit count is a minimum width: 255 with 8 digits becomes $000000FF, and a longer number is
// not cut. The leading $ is one of the marks ToInt32 looks for when it accepts full 32-bit
// patterns.
void TXmlNode::SetChildAsHex(const std::string& name, uint32_t value, int digits, uint32_t def) {
    if (!FDocument->WriteDefaultValues && value == def)
        return;
    WriteChildValue(name, "$" + QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper().toStdString());
}

void TXmlNode::SetChildAsInteger(const std::string& name, int32_t value, int32_t def) {
    if (FDocument->WriteDefaultValues || value != def)
        WriteChildValue(name, IntToXmlText(value));
}

void TXmlNode::SetChildAsInt64(const std::string& name, int64_t value, int64_t def) {
    if (FDocument->WriteDefaultValues || value != def)
        WriteChildValue(name, Int64ToXmlText(value));
}

void TXmlNode::SetChildAsString(const std::string& name, const std::string& value, const std::string& def) {
    if (FDocument->WriteDefaultValues || value != def)
        WriteChildValue(name, value);
}

// Both strings are converted first, so the test against the default in SetChildAsString compares
// UTF-8 text.
void TXmlNode::SetChildAsUnicodeString(const std::string& name, const QString& value, const QString& def) {
    SetChildAsString(name, WideToUtf8String(value), WideToUtf8String(def));
}

// Compares decoded text, unlike SetAttributeAsAnsiString, which compares the bytes.
void TXmlNode::SetChildAsAnsiString(const std::string& name, const QByteArray& value, const QByteArray& def) {
    SetChildAsString(name, AnsiToUtf8(value), AnsiToUtf8(def));
}

// Computes the decoded length from the Base64 text without decoding it, so a caller can size the
// buffer for ReadBinary. The text is always measured as Base64, whatever encoding ReadBinary is
// given later. Empty text gives 0.
int64_t TXmlNode::GetBinarySize() const {
    // Line breaks and indentation put in by SetBinary must go first, or they would be counted as
    // data characters.
    const std::string text = RemoveWhitespace(GetValue());
    if (text.size() % 4 != 0)
        throw Exception(QStringLiteral("error while calculating streamlength"));
    int64_t size = int64_t(text.size()) / 4 * 3;
    // Each four characters stand for three bytes, less one for each padding sign: eight characters
    // ending in == give 6 - 2 = 4 bytes. The double sign is tested first because such text also
    // ends in a single one.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "==") == 0)
        size -= 2;
    else if (!text.empty() && text.back() == '=')
        size -= 1;
    return size;
}

// Encoding 0 reads Base64 and 1 reads hexadecimal digits; any other number leaves the buffer
// untouched, without an error. The buffer belongs to the caller and must have room for count
// bytes.
void TXmlNode::ReadBinary(uint8_t* buffer, size_t count, int encoding) const {
    const std::string text = RemoveWhitespace(GetValue());
    if (encoding == 0)
        DecodeBase64Text(text, buffer, count);
    else if (encoding == 1)
        DecodeHexText(text, buffer, count);
}

// Stores the bytes as Base64, so they are read back with encoding 0. With a count of zero the
// buffer is not accessed and may be null.
void TXmlNode::SetBinary(const uint8_t* buffer, size_t count) {
    std::string text = count ? EncodeBase64Text(buffer, count) : std::string();
    // Each break carries the node's indentation so that the wrapped text lines up with the layout;
    // GetBinarySize and ReadBinary strip whitespace before using it.
    text = InsertLineBreaks(text, GetLayoutLineBreak() + GetIndent(), 76);
    SetValue(text);
}
