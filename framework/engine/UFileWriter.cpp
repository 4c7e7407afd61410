#include "framework/engine/UFileWriter.h"

#include <QDir>
#include <QFileInfo>

#include "framework/engine/UWriterEncoding.h"

QString ExpandDateMacros(const QString& text, const QDateTime& moment) {
    if (text.isEmpty() || !text.contains(QLatin1Char('#')))
        return text;
    const QDate d = moment.date();
    const QTime t = moment.time();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString result = text;
    result.replace(QStringLiteral("#yyyy#"), QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')), Qt::CaseInsensitive);
    result.replace(QStringLiteral("#mm#"), two(d.month()), Qt::CaseInsensitive);
    result.replace(QStringLiteral("#dd#"), two(d.day()), Qt::CaseInsensitive);
    result.replace(QStringLiteral("#hh#"), two(t.hour()), Qt::CaseInsensitive);
    result.replace(QStringLiteral("#mi#"), two(t.minute()), Qt::CaseInsensitive);
    result.replace(QStringLiteral("#ss#"), two(t.second()), Qt::CaseInsensitive);
    return result;
}

QString TFileWriter::GetDescriptionText() const { return QStringLiteral("To File: ") + FExpandedFileName; }

void TFileWriter::InitBySourceTableStruct(TTableStruct* tableStruct) { Q_UNUSED(tableStruct); }

void TFileWriter::SetDestTableStruct(TTableStruct* tableStruct) { FDestTableStruct = tableStruct; }

void TFileWriter::InitBySource(const QString& tableName, const QStringList& columnNames,
                               const QHash<QString, TFieldType>& fieldTypes) {
    FTableName = tableName;
    if (FColumnNames.isEmpty())
        FColumnNames = columnNames;
    FSourceColumnNames = columnNames;
    FFieldTypes.clear();
    for (auto it = fieldTypes.cbegin(); it != fieldTypes.cend(); ++it)
        if (!it.key().isEmpty())
            FFieldTypes.insert(it.key(), it.value());
}

void TFileWriter::SetFileName(const QString& fileName) { SetFileName(fileName, QDateTime::currentDateTime()); }

void TFileWriter::SetFileName(const QString& fileName, const QDateTime& moment) {
    FFileName = fileName;
    FExpandedFileName = ExpandDateMacros(fileName, moment);
}

void TFileWriter::SetEncodingName(const QString& name) {
    WriterEncodingFromName(name);  // raises for an unknown name
    FEncodingName = name;
}

void TFileWriter::ForceFileDirectory() const {
    if (FExpandedFileName.isEmpty())
        return;
    QDir().mkpath(QFileInfo(FExpandedFileName).absolutePath());
}

TFieldType TFileWriter::SourceFieldType(int columnIndex) const {
    if (columnIndex < 0 || columnIndex >= FSourceColumnNames.size())
        return ftUnknown;
    return FFieldTypes.value(FSourceColumnNames.at(columnIndex), ftUnknown);
}
