/*
 * Holds the settings of the SQL destination and carries them into a run. Session keys fill the
 * fields through the key table, and ApplyToWriter copies them into the table structure that the
 * writer then receives. CreateWriter has to run before ApplyToWriter, which raises when there is
 * no writer. Loading, running and the settings text all pass the mode through LoadModeOf, so they
 * agree on its meaning.
 */
#include "sql/USqlExportOptions.h"

#include "framework/core/URttiUtil.h"
#include "framework/engine/UTableStruct.h"
#include "framework/model/USessionValues.h"
#include "sql/UDBObjectFactory.h"
#include "sql/USqlCreator.h"
#include "sql/USqlWriter.h"

const TOptionKeys<TSqlExportOptions>& TSqlExportOptions::KeyTable() {
    using T = TSqlExportOptions;
    static const TOptionKeys<T> keys = {
        TextKey(S("DestDBType"), &T::DBType),
        TextKey(S("DestSchema"), &T::Schema),
        TextKey(S("DestTable"), &T::TableName),
        // Read as every run reads it: a missing or unknown mode is Replace,
        // which the window then shows, runs and saves as such.
        TextKey(S("DestMode"), &T::Mode).ReadBy([](T& o, const TSessionReader& r, const QString& s) {
            o.Mode = LoadModeOf(r.ReadString(s, S("DestMode")));
        }),
        TextKey(S("DestUpdateKey"), &T::UpdateKey),
    };
    return keys;
}

void TSqlExportOptions::SetDBType(const QString& type) {
    DBType = type;
    TableStruct()->SetDBType(type);
}

// Case is ignored but blanks are not trimmed: "UPSERT" gives "Upsert", while " insert" and an
// empty text both fall through to "Replace".
QString TSqlExportOptions::LoadModeOf(const QString& mode) {
    const QString m = mode.toLower();
    if (m == QLatin1String("update"))
        return S("Update");
    if (m == QLatin1String("insert"))
        return S("Insert");
    if (m == QLatin1String("upsert"))
        return S("Upsert");
    return S("Replace");
}

void TSqlExportOptions::Assign(const TFileExportOptions& other) {
    const auto& o = ModelCast<TSqlExportOptions>(other, S("TFileExportOptions"));
    // Goes through the setter so that this object's own table structure follows the copied type.
    SetDBType(o.DBType);
    Schema = o.Schema;
    TableName = o.TableName;
    Mode = o.Mode;
    UpdateKey = o.UpdateKey;
}

void TSqlExportOptions::CreateWriter() { FDataWriter = std::make_unique<TSqlWriter>(); }

TSqlWriter* TSqlExportOptions::SqlWriter() const {
    return CheckedCast<TSqlWriter>(FDataWriter.get(), S("TDataWriter"));
}

void TSqlExportOptions::ApplyToWriter() {
    TSqlWriter* writer = SqlWriter();
    if (!writer)
        throw Exception(S("TSqlExportOptions.ApplyToWriter: no writer"));
    TTableStruct* ts = TableStruct();
    // DBType is a public field that the key table binds directly, so it can change without
    // SetDBType; the structure is given the type again here.
    ts->SetDBType(DBType);
    ts->Schema = Schema;
    ts->TableName = TableName;
    ts->UpdateKey = UpdateKey;
    ts->LoadMode = LoadModeOf(Mode);
    writer->SetTableStruct(ts);
}

void TSqlExportOptions::CheckOutputValues(const QString&) const {
    // As the statement builder refuses them.
    if (const QString helper = TDBObjectFactory::DBHelperClassName(DBType); !TRttiUtil::IsRegistered(helper))
        throw Exception(S("Can not find class type: ") + helper);
    TSqlCreator::CheckTableName(TableName);
}

QString TSqlExportOptions::GetSettingsText() const {
    return S("DBType: ") + DBType + S(", Table: ") + TableName + S(", Mode: ") + LoadModeOf(Mode);
}
