#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include "framework/core/UTimeUtil.h"
#include "framework/engine/UDataWriter.h"
#include "framework/core/UFieldType.h"
#include "platform/UFileLock.h"

// Base of every file destination: the target name with date macros, the
// destination and source column names, the source field types and the
// destination table structure.
class TFileWriter : public TDataWriter {
    QUORLANE_CLASS(TFileWriter)
public:
    TFileWriter() = default;

    QStringList GetColumnNames() const override { return FColumnNames; }
    QString GetDescriptionText() const override;  // "To File: " + ExpandedFileName
    void InitBySourceTableStruct(TTableStruct* tableStruct) override;
    // Keeps the structure (owned by the export options) and takes its column names.
    virtual void SetDestTableStruct(TTableStruct* tableStruct);

    // The source side as InitBySourceTableStruct takes it: table name, column
    // names (also the destination names while none are set) and field types
    // (entries with an empty name are dropped).
    void InitBySource(const QString& tableName, const QStringList& columnNames,
                      const QHash<QString, TFieldType>& fieldTypes);

    // Expands the date macros with the current local time.
    void SetFileName(const QString& fileName);
    void SetFileName(const QString& fileName, const QDateTime& moment);
    // Writer encodings: "ANSI", "UTF-8", "UTF-8 + BOM", "Unicode",
    // "Unicode Big Endian", compared without case. Raises for any other name.
    virtual void SetEncodingName(const QString& name);
    void SetColumnNames(const QStringList& names) { FColumnNames = names; }
    void SetSourceColumnNames(const QStringList& names);
    // Creates every missing folder on the path of ExpandedFileName.
    void ForceFileDirectory() const;
    // Raises when ExpandedFileName exists and is not a regular file, or when
    // a folder stands where its backup goes: nothing could be written.
    void CheckTarget() const;
    // The lock of ExpandedFileName that every run writing it holds, from
    // before it reads the old file until the new one is in place. Raises
    // ESharingViolation when another run holds it, and the system's reason
    // when the lock file can not be made.
    void LockTarget();
    void UnlockTarget() { FLock.Unlock(); }
    bool HoldsTargetLock() const { return FLock.IsLocked(); }

    const QString& TableName() const { return FTableName; }
    const QHash<QString, TFieldType>& FieldTypes() const { return FFieldTypes; }
    const QString& EncodingName() const { return FEncodingName; }
    const QString& FileName() const { return FFileName; }
    const QString& ExpandedFileName() const { return FExpandedFileName; }
    const QStringList& ColumnNames() const { return FColumnNames; }
    const QStringList& SourceColumnNames() const { return FSourceColumnNames; }
    TTableStruct* DestTableStruct() const { return FDestTableStruct; }

    // The field type of the source column feeding destination column i, or
    // ftUnknown when there is none.
    TFieldType SourceFieldType(int columnIndex) const;

protected:
    QString FTableName;
    QHash<QString, TFieldType> FFieldTypes;
    QString FEncodingName = QStringLiteral("UTF-8");
    QString FFileName;
    QString FExpandedFileName;
    QStringList FColumnNames;
    QStringList FSourceColumnNames;
    TTableStruct* FDestTableStruct = nullptr;

private:
    // FFieldTypes looked up for FSourceColumnNames, once per change of either.
    void UpdateSourceFieldTypes();
    QList<TFieldType> FSourceFieldTypes;
    TFileLock FLock;
};
