#include "formats/json/UJsonWriter.h"

#include "common/src/base/UException.h"
#include "formats/json/UJsonOutputText.h"
#include "framework/core/UDBUtil.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/USystemUtil.h"
#include "framework/engine/UTableStruct.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kNotADate = QStringLiteral("Not A Date");

bool IsRealFieldType(TFieldType type) {
    return type == ftFloat || type == ftCurrency || type == ftBCD || type == ftFMTBcd || type == ftExtended ||
           type == ftSingle;
}
}  // namespace

void TJsonWriter::ReadSourceSample(const QList<QStringList>& sampleRows) {
    TTableStruct* dest = DestTableStruct();
    if (!dest)
        return;
    for (const QString& name : dest->GetColumnNames())
        if (dest->IndexOfColumn(name) < 0)
            return;
    dest->ReadSourceSampleForToFile(sampleRows);
}

void TJsonWriter::BeforeWork() {
    if (FDecimalSeparator.isNull()) {
        const QString separator = SystemDecimalSeparator();
        FDecimalSeparator = separator.isEmpty() ? QLatin1Char('.') : separator.at(0);
    }
    if (FJsonFormat == QLatin1String("Array With Name"))
        FLayout = TLayout::ArrayWithName;
    else if (FJsonFormat == QLatin1String("Array Without Name"))
        FLayout = TLayout::ArrayWithoutName;
    else if (FJsonFormat == QLatin1String("One By One"))
        FLayout = TLayout::OneByOne;
    else
        FLayout = TLayout::Lines;
    FRecordCount = 0;

    OpenFile();
    if (FArrayName.isEmpty())
        FArrayName = FTableName.isEmpty() ? ExtractFileBaseName(FExpandedFileName) : FTableName;
    if (FLayout == TLayout::ArrayWithName)
        WriteText(QStringLiteral("{") + kCrLf + QStringLiteral("\t\"") + JsonOutput::Escaped(FArrayName) +
                  QStringLiteral("\":") + kCrLf + QStringLiteral("\t[") + kCrLf);
    else if (FLayout == TLayout::ArrayWithoutName)
        WriteText(QStringLiteral("[") + kCrLf);
}

void TJsonWriter::BeginRow() {
    FMembers.resize(FColumnNames.size());
    for (QString& member : FMembers)
        member = QString();
}

void TJsonWriter::SetValue(int columnIndex, const QString& value) {
    if (columnIndex < 0 || columnIndex >= FColumnNames.size())
        throw Exception(QStringLiteral("TJsonWriter.SetValue: no column ") + QString::number(columnIndex + 1));
    QString member = QStringLiteral("\"");
    JsonOutput::AppendEscaped(member, FColumnNames[columnIndex]);
    member += QStringLiteral("\":");
    member += FormatJsonValue(columnIndex, value);
    FMembers[columnIndex] = member;
}

void TJsonWriter::Write() {
    // Members are joined here, so a record never has a missing or an extra
    // comma whatever columns were set.
    QString indent;
    QString open, close;
    switch (FLayout) {
    case TLayout::ArrayWithName: indent = QStringLiteral("\t\t\t"); open = QStringLiteral("\t\t{"); close = QStringLiteral("\t\t}"); break;
    case TLayout::ArrayWithoutName: indent = QStringLiteral("\t\t"); open = QStringLiteral("\t{"); close = QStringLiteral("\t}"); break;
    case TLayout::OneByOne: indent = QStringLiteral("\t"); open = QStringLiteral("{"); close = QStringLiteral("}"); break;
    case TLayout::Lines: open = QStringLiteral("{"); close = QStringLiteral("}"); break;
    }
    const bool lines = FLayout == TLayout::Lines;
    FLine.resize(0);
    // Records of the array layouts are separated before the next one, so the
    // last record needs no separator taken back.
    if (!lines && FRecordCount > 0)
        FLine += QStringLiteral(",") + kCrLf;
    FLine += open;
    if (!lines)
        FLine += kCrLf;
    bool first = true;
    for (const QString& member : std::as_const(FMembers)) {
        if (member.isNull())
            continue;
        if (!first)
            FLine += lines ? QStringLiteral(",") : QStringLiteral(",") + kCrLf;
        first = false;
        FLine += indent;
        FLine += member;
    }
    if (!lines && !first)
        FLine += kCrLf;
    FLine += close;
    if (lines)
        FLine += kCrLf;
    WriteText(FLine);
    ++FRecordCount;
}

void TJsonWriter::AfterWork() {
    if (IsFileOpen()) {
        switch (FLayout) {
        case TLayout::ArrayWithName: WriteText(kCrLf + QStringLiteral("\t]") + kCrLf + QStringLiteral("}")); break;
        case TLayout::ArrayWithoutName: WriteText(kCrLf + QStringLiteral("]")); break;
        case TLayout::OneByOne: WriteText(kCrLf); break;
        case TLayout::Lines: break;
        }
    }
    TFlatFileWriter::AfterWork();
}

QString TJsonWriter::FormatJsonValue(int columnIndex, const QString& value) const {
    const QString sourceName =
        columnIndex < FSourceColumnNames.size() ? FSourceColumnNames[columnIndex] : FColumnNames.value(columnIndex);
    if (TTableStruct* dest = DestTableStruct()) {
        const QString format = dest->GetDateFormat(sourceName);
        if (!format.isEmpty() && format != kNotADate && dest->GetDateParser()) {
            if (value.isEmpty())
                return QStringLiteral("null");
            if (const auto moment = dest->GetDateParser()->ParseDateTime(value, format))
                return QLatin1Char('"') + moment->toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")) +
                       QLatin1Char('"');
            // A date that does not match keeps its text.
            return QLatin1Char('"') + JsonOutput::Escaped(value) + QLatin1Char('"');
        }
    }
    QString text = value;
    if (!FFieldTypes.isEmpty()) {
        const auto it = FFieldTypes.constFind(sourceName);
        if (it == FFieldTypes.constEnd())
            throw Exception(QStringLiteral("TJsonWriter.SetValue: no field type for column \"") + sourceName +
                            QStringLiteral("\""));
        if (IsRealFieldType(it.value()) && FDecimalSeparator != QLatin1Char('.')) {
            const qsizetype at = text.indexOf(FDecimalSeparator);
            if (at >= 0)
                text[at] = QLatin1Char('.');
        }
    }
    if (NeedsQuotes(sourceName, text))
        return QLatin1Char('"') + JsonOutput::Escaped(text) + QLatin1Char('"');
    return text.isEmpty() ? QStringLiteral("null") : text.trimmed();
}

// A value goes out bare only when it is valid JSON of the kind its column
// allows; anything else is a quoted string.
bool TJsonWriter::NeedsQuotes(const QString& sourceName, const QString& text) const {
    const QString trimmed = text.trimmed();
    if ((trimmed.startsWith(QLatin1Char('{')) && trimmed.endsWith(QLatin1Char('}'))) ||
        (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))))
        return !JsonOutput::IsValueText(trimmed);
    bool numeric = false;
    bool boolean = false;
    if (!FFieldTypes.isEmpty()) {
        const TFieldType type = FFieldTypes.value(sourceName, ftUnknown);
        numeric = IsNumericFieldType(type);
        boolean = type == ftBoolean;
    } else if (TTableStruct* dest = DestTableStruct()) {
        numeric = dest->IsNumberColumn(sourceName);
    }
    if (!numeric && !boolean)
        return true;
    if (text.isEmpty())
        return false;  // null
    if (JsonOutput::IsNumberText(trimmed))
        return false;
    if (boolean && (trimmed == QLatin1String("true") || trimmed == QLatin1String("false")))
        return false;
    return true;
}
