// Cell values of a binary workbook as text and as typed values.
#include "spreadsheet/xlsb/XLSBWorkbook.h"

#include "spreadsheet/model/ExcelMask.h"
#include "spreadsheet/model/Xc12StyleRecords.h"

#include <charconv>
#include <cmath>

namespace {

bool IsBuiltInDate(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

}  // namespace

int TXLSBWorkbook::NumberFormatOf(uint32_t xf) const { return xf < FXfFormats.size() ? FXfFormats[xf] : 0; }

QString TXLSBWorkbook::FormatCode(int numberFormat) const {
    for (auto it = FFormats.rbegin(); it != FFormats.rend(); ++it)
        if (it->first == numberFormat)
            return it->second;
    return Xc12BuiltInNumberFormat(numberFormat);
}

// A code shows a date or time when, outside quoted text, escapes and
// brackets other than the elapsed-time ones, it holds y, m, d, h or s.
bool TXLSBWorkbook::IsDateCode(const QString& code) {
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            i = code.indexOf(u'"', i + 1);
            if (i < 0)
                return false;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0)
                return false;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (!inner.isEmpty() && (inner.count(inner[0]) == inner.size()) &&
                (inner[0] == u'h' || inner[0] == u'm' || inner[0] == u's'))
                return true;
            i = end;
        } else if (c == u';') {
            return false;  // the first section decides
        } else {
            const char16_t l = c.toLower().unicode();
            if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's')
                return true;
        }
    }
    return false;
}

bool TXLSBWorkbook::IsDateFormat(int numberFormat) const {
    for (const auto& f : FFormats)
        if (f.first == numberFormat)
            return IsDateCode(f.second);
    return IsBuiltInDate(numberFormat);
}

// Shortest text that reads back as the same double; plain digits from 1E-5 up
// to 1E15, outside them an exponent without leading zeros (1e+21, -1e-7).
QString TXLSBWorkbook::NumberText(double value) {
    if (!std::isfinite(value))
        return ErrorText(0x24);
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    const double mag = std::fabs(value);
    const auto format = (mag >= 1e-5 && mag < 1e15) ? std::chars_format::fixed : std::chars_format::scientific;
    const auto r = std::to_chars(buf, buf + sizeof buf, value, format);
    QString text = QString::fromLatin1(buf, r.ptr - buf);
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0) {
        // "1e-07" as "1e-7": no leading zeros in the exponent.
        qsizetype digits = e + 2;
        while (digits < text.size() - 1 && text[digits] == u'0')
            text.remove(digits, 1);
    }
    return text;
}

QString TXLSBWorkbook::ErrorText(int code) {
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    case 0x2B: return QStringLiteral("#GETTING_DATA");
    default: return QStringLiteral("#N/A");
    }
}

// The short date, long time and date-time formats show in one fixed,
// locale-free form; every other date code goes through the formatter.
QString TXLSBWorkbook::DateText(double value, int numberFormat) const {
    QString code;
    switch (numberFormat) {
    case 14: code = QStringLiteral("yyyy-mm-dd"); break;
    case 20: code = QStringLiteral("hh:mm:ss"); break;
    case 22:
        code = value == std::floor(value) ? QStringLiteral("yyyy-mm-dd") : QStringLiteral("yyyy-mm-dd hh:mm:ss");
        break;
    default: code = FormatCode(numberFormat); break;
    }
    TExcelMask mask;
    mask.SetDate1904(FDate1904);
    mask.SetMask(code);
    return mask.FormatNumber(value);
}

QString TXLSBWorkbook::CellText(const TXLSBSheet& sheet, const TXLSBCell& cell) const {
    switch (cell.Kind) {
    case TXLSBCellKind::SharedString: return FShared.value(cell.String);
    case TXLSBCellKind::InlineString: return sheet.OwnString(cell.String);
    case TXLSBCellKind::Boolean: return cell.Number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TXLSBCellKind::Error: return ErrorText(int(cell.Number));
    case TXLSBCellKind::Number: break;
    }
    const int format = NumberFormatOf(cell.Xf);
    if (format != 0 && std::isfinite(cell.Number) && IsDateFormat(format))
        return DateText(cell.Number, format);
    return NumberText(cell.Number);
}

QVariant TXLSBWorkbook::CellVariant(const TXLSBSheet& sheet, const TXLSBCell& cell) const {
    switch (cell.Kind) {
    case TXLSBCellKind::Number: return cell.Number;
    case TXLSBCellKind::Boolean: return cell.Number != 0;
    default: return CellText(sheet, cell);
    }
}
