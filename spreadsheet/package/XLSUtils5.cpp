/*
 * Gathers the helpers the spreadsheet code shares: numbered error messages and their delivery, a
 * checked integer list, a checksum, length conversions and small text routines. An error or
 * warning code is turned into text through the message table, then counted, listed, handed to a
 * listener or, for errors, thrown. The free functions at the end give the same services to code
 * that sees just a declaration of the error manager, and the listener they install recovers the
 * code from the message text.
 */
#include "spreadsheet/package/XLSUtils5.h"
#include "spreadsheet/package/XLSErrorSink.h"

#include <QRegularExpression>

#include <cmath>

#include "common/src/base/UException.h"

namespace {

// One row of the message table. Text holds at most one %s, the place of the argument, and is read
// as Latin-1.
struct TMessage {
    int Code;
    const char* Text;
};

const TMessage kMessages[] = {
    {1002, "Unknown type of encryption"},
    {1003, "File is encrypted, password missing. If you think the file is unencrypted, try \"QuartzPivotMild\""},
    {1004, "File is encrypted, password is wrong."},
    {1005, "Direct write: Cell columna and row can not be the same as previous"},
    {2001, "XML read error: \"%s\""},
    {2002, "%s"},
    {2003, "%s"},
    {2004, "%s"},
    {2005, "%s"},
    {3001, "Can not find Defined Name \"%s\""},
    {3002, "Circular formula \"%s\""},
    {3003, "There is allready a sheet with name \"%s\""},
    {3004, "Invalid cell reference \"%s\""},
    {3005, "Invalid cell value"},
    {3006, "Unknown image type \"%s\""},
    {3007, "Unsupported image type \"%s\" Use JPEG or PNG images"},
    {3008, "Image error"},
    {3009, "Can not change part of a merged cell"},
    {3101, "Can not edit this shape as Text box"},
    {3102, "Can not edit this shape"},
    {4001, "Unknown error constant \"%s\""},
    {4002, "Invalid exponent value"},
    {4003, "Invalid fractional number"},
    {4004, "Missing end quote character"},
    {4005, "Invalid array constant"},
    {4006, "Error in formula"},
    {4007, "Missing right paranthesis"},
    {4008, "Invalid use of \"%s\""},
    {4009, "Missing expression after \"%s\""},
    {4010, "Invalid cell reference"},
    {4011, "Invalid sheet name"},
    {4012, "Invalid workbook name"},
    {4013, "Missing \"%s\""},
    {4014, "Invalid R1C1 reference"},
    {4015, "Missing operand"},
    {4016, "Uknown sheet name \"%s\""},
    {4017, "Uknown external sheet \"%s\""},
    {4018, "Invalid use of operator"},
    {4019, "Uknown name \"%s\""},
    {4020, "Missing argument for function \"%s\""},
    {4021, "To many arguments for function \"%s\""},
    {4022, "Array constant columns not the same on each row"},
    {4023, "Error in table \"%s\""},
    {4024, "Unknown table \"%s\""},
    {4025, "Unknown table columns \"%s\""},
    {4026, "Unknown table special \"%s\""},
    {4027, "Table \"%s\" is missing end bracket\""},
    {4028, "Invalid use of operator in table"},
    {4029, "Invalid combination if table specials"},
    {4030, "Table specials must be first in expression"},
    {4031, "Name text is empty"},
    {4032, "Name \"%s\" is allready defined"},
    {4033, "Invalid reference \"%s\" in hyperlink"},
    {5001, "Unknown built in name \"%s\""},
    {5002, "Can not find built in name \"%s\""},
    {6001, "Filename is missing in %s"},
    {6002, "No XLSComponent defined"},
    {6003, "Workbook not empty. Data will be discarded when changing filetype."},
    {6004, " can not be performed on multiple selected areas"},
    {6005, "Invalid simple tag \"%s\""},
    {7001, "Formula result in cell \"%s\" do not match."},
};

}  // namespace

// Builds the code, ": " and the table text with the argument filled in: 3005 gives "3005: Invalid
// cell value". A code without a table text gives just the number and ": ", and the argument is
// lost.
QString TXLSErrorManager::GetMessageText(const QString& argument, int code) {
    const QString result = QString::number(code) + QStringLiteral(": ");
    QString text = MessageTableText(code);
    if (text.isEmpty())
        return result;
    // This text is the tail of a sentence and begins with a blank, so the argument goes in front
    // of it instead of into a placeholder.
    if (code == 6004)
        return result + argument + text;
    // Replace the placeholder literally so an argument holding "%" stays as it is.
    const int p = text.indexOf(QStringLiteral("%s"));
    if (p >= 0)
        text = text.left(p) + argument + text.mid(p + 2);
    return result + text;
}

QString TXLSErrorManager::MessageTableText(int code) {
    for (const TMessage& m : kMessages)
        if (m.Code == code)
            return QString::fromLatin1(m.Text);
    return QString();
}

// Reports an error by up to two ways, the list and the listener, and throws when neither takes it.
// A listener whose Filter holds xelError counts as none, so without SaveToList the caller gets an
// exception. Code after a call must therefore be ready both to be left and to go on.
void TXLSErrorManager::Error(const QString& argument, int code) {
    LastError = code;
    ++FErrors;
    const QString message = QStringLiteral("E") + GetMessageText(argument, code);
    // FMessages and FCodes grow together, so one index finds a message and its code.
    if (SaveToList) {
        FMessages.append(message);
        FCodes.append(code);
    }
    if (OnError && !Filter.Contains(TXLSErrorLevel::xelError))
        OnError(this, TXLSErrorLevel::xelError, message);
    else if (!SaveToList)
        throw Exception(message);
}

// Unlike Error, this leaves LastError alone and throws nothing itself: a warning with neither list
// nor listener is just counted.
void TXLSErrorManager::Warning(const QString& argument, int code) {
    // Muted XML read warnings return before the count, so they don't show up in FWarnings either.
    if (code == 2001 && FXmlWarningsOff)
        return;
    ++FWarnings;
    const QString message = QStringLiteral("W") + GetMessageText(argument, code);
    if (SaveToList) {
        FMessages.append(message);
        FCodes.append(code);
    }
    if (OnError && !Filter.Contains(TXLSErrorLevel::xelWarning))
        OnError(this, TXLSErrorLevel::xelWarning, message);
}

int32_t TIntegerList::GetItems(int i) const {
    if (i < 0 || i >= Count())
        throw Exception(QStringLiteral("Index out of range"));
    return FItems[size_t(i)];
}

void TIntegerList::SetItems(int i, int32_t value) {
    if (i < 0 || i >= Count())
        throw Exception(QStringLiteral("Index out of range"));
    FItems[size_t(i)] = value;
}

int32_t TIntegerList::Pop() {
    if (FItems.empty())
        throw Exception(QStringLiteral("Index out of range"));
    const int32_t v = FItems.back();
    FItems.pop_back();
    return v;
}

// Bitwise CRC-32 with the reflected polynomial, starting from all ones. The result lacks the final
// inversion that zlib's crc32 applies, so its complement is the zlib value; an empty buffer gives
// 0xFFFFFFFF.
uint32_t CalcCRC32(const void* buffer, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    const auto* p = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < length; ++i) {
        crc ^= p[i];
        // The mask 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, which
        // applies the polynomial without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

double EmuToCm(int64_t value) { return double(value) / 360000.0; }

// Rounds to the nearest whole EMU, 360000 to the centimetre: 2.54 gives 914400.
int64_t CmToEmu(double value) {
    const double v = std::nearbyint(value * 360000.0);
    // Written as a negated range test so that NaN, which fails both comparisons, also gives 0
    // instead of reaching an undefined cast.
    if (!(v > -9.2e18 && v < 9.2e18))
        return 0;
    return int64_t(v);
}

// Parses a number followed directly by its unit. Blanks, a plus sign, an exponent or a missing
// leading digit (".5in") fail, and emu is left untouched on failure. "2.5mm" becomes 0.25 cm and
// then 90000; "1pc" gives 152400.
bool UniversalMeasureToEmu(const QString& text, int64_t& emu) {
    static const QRegularExpression measure(QStringLiteral("^(-?[0-9]+(?:\\.[0-9]+)?)(mm|cm|in|pt|pc|pi)$"));
    const QRegularExpressionMatch m = measure.match(text);
    if (!m.hasMatch())
        return false;
    const double value = m.captured(1).toDouble();
    const QStringView unit = m.capturedView(2);
    // Beyond this no EMU count fits in 64 bits.
    constexpr double Limit = 9.2e18;
    if (unit == u"cm" || unit == u"mm") {
        const double cm = unit == u"cm" ? value : value / 10.0;
        // Tested before the call because CmToEmu answers 0 when out of range, which would pass
        // here for a valid length.
        if (!(std::fabs(cm) * 360000.0 < Limit))
            return false;
        emu = CmToEmu(cm);
        return true;
    }
    const double perUnit = unit == u"in" ? 914400.0 : unit == u"pt" ? 12700.0 : 152400.0;  // pc and pi: 12 points
    const double v = std::nearbyint(value * perUnit);
    if (!(std::fabs(v) < Limit))
        return false;
    emu = int64_t(v);
    return true;
}

// Looks at UTF-16 units, so a character outside the basic plane fails by its surrogates. Empty
// text passes.
bool IsLatin1Text(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 255)
            return false;
    return true;
}

int ClampInt(int value, int min, int max) {
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

// Position counted from 1, but -1 rather than 0 when the character is absent; callers have to
// subtract 1 before indexing.
int CharPos(QChar c, const QString& text) {
    const int p = int(text.indexOf(c));
    return p < 0 ? -1 : p + 1;
}

int CharLastPos(QChar c, const QString& text) {
    const int p = int(text.lastIndexOf(c));
    return p < 0 ? -1 : p + 1;
}

// Cuts the first field off text: "a,b,c" returns "a" and leaves "b,c". Both "a" and "a," leave
// text empty, so a loop that runs until it is empty doesn't see a last empty field.
QString SplitAtChar(QChar c, QString& text) {
    const int p = int(text.indexOf(c));
    if (p < 0) {
        QString all = text;
        text.clear();
        return all;
    }
    QString head = text.left(p);
    text = text.mid(p + 1);
    return head;
}

QString IndentBlanks(int n) { return n > 0 ? QString(2 * n, QLatin1Char(' ')) : QString(); }

// Peeks, so the stream's position stays where it was, and the test applies at that position. An
// archive without entries begins with its end record and gives false.
bool IsZipStream(QIODevice& stream) {
    const QByteArray head = stream.peek(4);
    return head.size() == 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4;
}

// ---- the error manager for layers that can not see its class

void TXLSErrorManagerDeleter::operator()(TXLSErrorManager* manager) const { delete manager; }

TXLSErrorManagerPtr NewXLSErrorManager() { return TXLSErrorManagerPtr(new TXLSErrorManager()); }

void XLSErrorManagerWarning(TXLSErrorManager& manager, const QString& argument, int code) {
    manager.Warning(argument, code);
}

void XLSErrorManagerError(TXLSErrorManager& manager, const QString& argument, int code) {
    manager.Error(argument, code);
}

void XLSErrorManagerError(TXLSErrorManager* manager, const QString& argument, int code) {
    // Stands in for a null manager during this one call; whatever it records is gone on return.
    TXLSErrorManager own;
    (manager ? *manager : own).Error(argument, code);
}

void SetXLSErrorListener(TXLSErrorManager& manager,
                         std::function<void(int code, bool warning, const QString& text)> listener, bool errors) {
    // Filter names the levels kept from the listener. With errors false, Error passes the listener
    // by and throws unless messages are saved to the list.
    if (errors) {
        manager.Filter.Exclude(TXLSErrorLevel::xelError);
        manager.Filter.Exclude(TXLSErrorLevel::xelFatal);
    } else {
        manager.Filter.Include(TXLSErrorLevel::xelError);
        manager.Filter.Include(TXLSErrorLevel::xelFatal);
    }
    // The filter change above stays in force even when the listener is removed.
    if (!listener) {
        manager.OnError = nullptr;
        return;
    }
    manager.OnError = [listener = std::move(listener)](TObject*, TXLSErrorLevel level, const QString& text) {
        // The text is the level's letter, the code and ": ".
        const int colon = int(text.indexOf(QLatin1Char(':')));
        // OnError carries no code, so it is read back from the text: in "E3003: ..." the colon is
        // at 5 and the 4 characters from index 1 give 3003. Without digits before the colon the
        // code is 0.
        const int code = colon > 1 ? text.mid(1, colon - 1).toInt() : 0;
        listener(code, level != TXLSErrorLevel::xelError && level != TXLSErrorLevel::xelFatal, text);
    };
}
