/*
 * Holds what file destinations share before any output is written: the expanded target name, the
 * column names on both sides, and the field types. Source and destination columns are paired by
 * position, while types are stored by source column name and copied into a list by position for
 * quick lookup. A destination structure has to be set before InitBySource, which uses it both for
 * the names and to adjust the types. CheckTarget, ForceFileDirectory and LockTarget all work on
 * the expanded name, so SetFileName comes before them.
 */
#include "framework/engine/UFileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

#include "common/src/base/UException.h"
#include "framework/core/UDBUtil.h"
#include "framework/core/UTimeUtil.h"
#include "framework/engine/UTableStruct.h"
#include "framework/engine/UTargetLock.h"
#include "framework/engine/UWriterEncoding.h"
#include "platform/USafeFile.h"

QString TFileWriter::GetDescriptionText() const { return QStringLiteral("To File: ") + FExpandedFileName; }

void TFileWriter::InitBySourceTableStruct(TTableStruct* tableStruct) {
    if (!tableStruct)
        return;
    QHash<QString, TFieldType> fieldTypes;
    for (const QString& name : tableStruct->GetColumnNames()) {
        const TFieldType type = tableStruct->GetFieldType(name);
        // Unknown types are left out, since a missing entry reads back as ftUnknown anyway.
        if (type != ftUnknown)
            fieldTypes.insert(name, type);
    }
    InitBySource(tableStruct->TableName, tableStruct->GetColumnNames(), fieldTypes);
}

void TFileWriter::SetDestTableStruct(TTableStruct* tableStruct) {
    FDestTableStruct = tableStruct;
    // A null structure clears the pointer but leaves the column names already taken.
    if (tableStruct)
        FColumnNames = tableStruct->GetColumnNames();
}

void TFileWriter::InitBySource(const QString& tableName, const QStringList& columnNames,
                               const QHash<QString, TFieldType>& fieldTypes) {
    FTableName = tableName;
    // Names set earlier, by SetColumnNames or from a destination structure, win over the source's.
    if (FColumnNames.isEmpty())
        FColumnNames = columnNames;
    FSourceColumnNames = columnNames;
    // A column without a name (a header cell left empty) has its type too.
    FFieldTypes = fieldTypes;
    // A destination column written as text takes its source column's numbers as text.
    if (FDestTableStruct)
        for (qsizetype i = 0; i < FColumnNames.size() && i < columnNames.size(); ++i) {
            // If source column 2 is numeric and destination column 2 is text, the source type
            // becomes ftString, and SourceFieldType(2) then reports text.
            const auto it = FFieldTypes.find(columnNames[i]);
            if (it != FFieldTypes.end() && IsNumericFieldType(it.value()) &&
                FDestTableStruct->IsTextColumn(FColumnNames[i]))
                it.value() = ftString;
        }
    UpdateSourceFieldTypes();
}

void TFileWriter::SetSourceColumnNames(const QStringList& names) {
    FSourceColumnNames = names;
    UpdateSourceFieldTypes();
}

// Must run after each change of the names or the types, because SourceFieldType reads only this
// list.
void TFileWriter::UpdateSourceFieldTypes() {
    FSourceFieldTypes.clear();
    FSourceFieldTypes.reserve(FSourceColumnNames.size());
    for (const QString& name : std::as_const(FSourceColumnNames))
        FSourceFieldTypes.append(FFieldTypes.value(name, ftUnknown));
}

void TFileWriter::SetFileName(const QString& fileName) { SetFileName(fileName, QDateTime::currentDateTime()); }

void TFileWriter::SetFileName(const QString& fileName, const QDateTime& moment) {
    FFileName = fileName;
    FExpandedFileName = ExpandDateMacros(fileName, moment);
}

void TFileWriter::SetEncodingName(const QString& name) {
    // Checked before it is stored, so a rejected name leaves the earlier encoding in force.
    WriterEncodingFromName(name);  // raises for an unknown name
    FEncodingName = name;
}

void TFileWriter::ForceFileDirectory() const {
    if (FExpandedFileName.isEmpty())
        return;
    QDir().mkpath(QFileInfo(FExpandedFileName).absolutePath());
}

void TFileWriter::CheckTarget() const {
    // A device, a pipe or a folder of that name is never replaced.
    const QFileInfo target(FExpandedFileName);
    if (target.exists() && !target.isFile())
        throw Exception(QStringLiteral("The output file \"") + FExpandedFileName +
                        QStringLiteral("\" exists and is not a regular file."));
    const QString backup = WriteTargetOf(FExpandedFileName) + QStringLiteral(".bak");
    // A backup is needed only when there is an old target to keep, so a folder of that name does
    // not matter for a new file.
    if (target.exists() && QFileInfo(backup).isDir() && !QFileInfo(backup).isSymLink())
        throw Exception(QStringLiteral("Can not make the backup \"") + backup + QStringLiteral("\" of \"") +
                        WriteTargetOf(FExpandedFileName) + QStringLiteral("\": ") + SystemErrorText(EISDIR));
}

void TFileWriter::LockTarget() { LockTargetFile(FLock, FExpandedFileName); }

TFieldType TFileWriter::SourceFieldType(int columnIndex) const {
    // With 5 destination and 3 source columns, indexes 3 and 4 have no source column and give
    // ftUnknown.
    if (columnIndex < 0 || columnIndex >= FSourceFieldTypes.size())
        return ftUnknown;
    return FSourceFieldTypes.at(columnIndex);
}
