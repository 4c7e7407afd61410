#pragma once
#include <QString>
#include <cstdint>

// Conversions between XML text and values. Locale-free: '.' is the decimal
// separator whatever the process locale. Date-times are day serials with
// 1899-12-30 as day 0, as the workbook model holds them.

double XmlStrToFloat(const QString& text);
bool TryXmlStrToFloat(const QString& text, double& value);
bool XmlStrToBool(const QString& text);
bool TryXmlStrToBool(const QString& text, bool& value);
int32_t XmlStrToIntDef(const QString& text, int32_t def);
bool TryXmlStrToInt(const QString& text, int32_t& value);
bool TryXmlStrToLongword(const QString& text, uint32_t& value);
// Integer as the element classes read it: blanks, sign, decimal digits, or hex
// after "$", "x" or "0x"; 0 when it does not convert.
int32_t XmlAttrStrToInt(const QString& text);
double XmlStrToDateTime(const QString& text);
bool TryXmlStrToDateTime(const QString& text, double& value);

QString XmlIntToStr(int64_t value);
QString XmlIntToHex6(uint32_t value);
QString XmlIntToHex(uint32_t value, int digits);
// 15 significant digits.
QString XmlFloatToStr(double value);
// As XmlFloatToStr with the shortest digits that give back the same number.
QString XmlFloatToExactStr(double value);
QString XmlDateTimeToStr(double value);
QString XmlBoolToStr(bool value);

QString XmlStripPrefix(const QString& name);
int XmlCharPos(QChar c, const QString& text);
int XmlCharLastPos(QChar c, const QString& text);
QString XmlSplitAtChar(QChar c, QString& text);
uint32_t XmlStrHashA(const QString& text);
uint32_t XmlStrHashB(const QString& text);
uint32_t XmlBytesHashA(const char* p, int n);
uint32_t XmlBytesHashB(const char* p, int n);
void XmlNormalizeAttrValue(QString& text);

// Day serial <-> broken-down time (UTC, no zone conversion).
double XmlEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
