#include "framework/engine/UTableStruct.h"

#include "common/src/base/UException.h"
#include "framework/dates/UColumnTests.h"
#include "framework/dates/UDBConvertObjectFactory.h"
#include "framework/dates/UFileDateFormatMatcher.h"

namespace {

QString ColumnCountError(int n, const QString& step, const QString& name, int index) {
    return QStringLiteral(
               "Column Count should not > %1\r\n TTableStruct.%2, FieldName: %3 FieldIndex: %4 >  Source Column Count: "
               "%1 - 1")
        .arg(QString::number(n), step, name, QString::number(index));
}

}  // namespace

TTableStruct::TTableStruct() : DateParser(TDateFormatParser::Create()) {}

TTableStruct::~TTableStruct() = default;

void TTableStruct::Clear() {
    Schema.clear();
    TableName.clear();
    UpdateKey.clear();
    LoadMode = QStringLiteral("Replace");
    DateFormats.Clear();
    NullIfs.Clear();
    NumberColumns.Clear();
    FExtraList.Clear();
    FColumnTypes.Clear();
    FieldTypes.clear();
    ColumnNames.clear();
    FColumnIndex.clear();
}

void TTableStruct::SetDBType(const QString& name) {
    if (name == DBType)
        return;
    DBType = name;
    DateParser.reset();
    DateParser = name.isEmpty() ? TDateFormatParser::Create() : TDBConvertObjectFactory::CreateDateFormatParser(name);
}

int TTableStruct::IndexOfColumn(const QString& name) const {
    if (FColumnIndex.isEmpty() && !ColumnNames.isEmpty()) {
        FColumnIndex.reserve(ColumnNames.size());
        for (int i = int(ColumnNames.size()) - 1; i >= 0; --i)
            FColumnIndex.insert(ColumnNames[i].toCaseFolded(), i);
    }
    return FColumnIndex.value(name.toCaseFolded(), -1);
}

void TTableStruct::ReadSourceSampleForFieldTypes(const TSampleRows& rows) {
    FieldTypes.clear();
    for (const QString& name : ColumnNames) {
        if (!FieldTypes.contains(name))
            FieldTypes.insert(name, ftString);
    }
    if (rows.isEmpty())
        return;
    const int n = int(rows.first().size());
    const QChar decimal = DateParser->FormatSettings().DecimalSeparator;
    for (int i = 0; i < ColumnNames.size(); ++i) {
        const QString& name = ColumnNames[i];
        if (i > n - 1)
            throw Exception(ColumnCountError(n, QStringLiteral("ReadSourceSampleForFieldTypes"), name, i));
        if (HasLongValue(rows, i)) {
            FieldTypes.insert(name, ftMemo);
            continue;
        }
        const QString format = DateParser->DetectColumnFormat(rows, i);
        if (TFileDateFormatMatcher::IsAcceptedDateFormat(format)) {
            const QString dbForm = DateParser->ToDBFormat(format);
            FieldTypes.insert(name, dbForm.contains(QLatin1String("ff")) ? ftTimeStamp : ftDateTime);
            continue;
        }
        if (IsIntegerColumn(rows, i)) {
            FieldTypes.insert(name, ftInteger);
        } else {
            TLocaleFormatSettings settings;
            settings.DecimalSeparator = decimal;
            if (IsFloatColumn(rows, i, settings))
                FieldTypes.insert(name, ftFloat);
        }
    }
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows& rows) {
    if (rows.isEmpty())
        return;
    DateFormats.Clear();
    NumberColumns.Clear();
    const int n = int(rows.first().size());
    for (const QString& name : ColumnNames) {
        const int c = IndexOfColumn(name);
        if (c > n - 1)
            throw Exception(ColumnCountError(n, QStringLiteral("ReadSourceSampleForToFile"), name, c));
        const QString format = DateParser->DetectColumnFormat(rows, c);
        if (TFileDateFormatMatcher::IsAcceptedDateFormat(format)) {
            DateFormats.Set(name, DateParser->ToDBFormat(format));
            continue;
        }
        if (::IsNumberColumn(rows, c))
            NumberColumns.Set(name, QString());
    }
}

QStringList TTableStruct::DateFormatsText() const {
    QStringList lines;
    for (const QString& name : DateFormats.Names())
        lines << name + QLatin1Char('=') + DateFormats.Value(name);
    return lines;
}

void TTableStruct::SetDateFormatsText(const QStringList& lines) {
    DateFormats.Clear();
    for (const QString& line : lines) {
        const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
        if (eq >= 0)
            DateFormats.Set(line.left(eq), line.mid(eq + 1));
    }
}

QStringList TTableStruct::NullIfsText() const {
    QStringList lines;
    for (const QString& name : NullIfs.Names())
        lines << name + QLatin1Char('=') + NullIfs.Value(name);
    return lines;
}

void TTableStruct::SetNullIfsText(const QStringList& lines) {
    NullIfs.Clear();
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            NullIfs.Set(line.left(eq), line.mid(eq + 1));
    }
}
