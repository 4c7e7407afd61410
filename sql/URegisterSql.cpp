/*
 * Connects the database classes to the rest of the program, which can then reach them without
 * naming them in code. RegisterSql is the full set and calls RegisterConvertClasses first; the
 * latter also works alone where only SQL text and date formats are needed. Besides the types,
 * RegisterSql hands TAppDatabase two callbacks, one that makes databases and one that loads
 * settings. Both run later, when TAppDatabase calls them.
 */
#include "sql/URegisterSql.h"

#include <memory>

#include "framework/core/URttiUtil.h"
#include "framework/engine/UAppDatabase.h"
#include "sql/UAccessDBHelper.h"
#include "sql/UAccessDateFormatParser.h"
#include "sql/UDB2DBHelper.h"
#include "sql/UDB2DateFormatParser.h"
#include "sql/UDBDictionary.h"
#include "sql/UDBFDBHelper.h"
#include "sql/UDBFDateFormatParser.h"
#include "sql/UDBImportSettings.h"
#include "sql/UDBLogonOption.h"
#include "sql/UDBObjectFactory.h"
#include "sql/UMsSqlDBHelper.h"
#include "sql/UMsSqlDateFormatParser.h"
#include "sql/UMysqlDBHelper.h"
#include "sql/UMysqlDateFormatParser.h"
#include "sql/UOracleDBHelper.h"
#include "sql/UOracleDateFormatParser.h"
#include "sql/UPostgresDBHelper.h"
#include "sql/UPostgresDateFormatParser.h"
#include "sql/USqlExportOptions.h"
#include "sql/USqliteDBHelper.h"
#include "sql/USqliteDateFormatParser.h"

// A helper and a date-format parser belong together for each database type, so a new type needs a
// line in both halves of this list.
void RegisterConvertClasses() {
    TRttiUtil::RegisterType<TAccessDBHelper>();
    TRttiUtil::RegisterType<TDB2DBHelper>();
    TRttiUtil::RegisterType<TDBFDBHelper>();
    TRttiUtil::RegisterType<TMsSqlDBHelper>();
    TRttiUtil::RegisterType<TMysqlDBHelper>();
    TRttiUtil::RegisterType<TOracleDBHelper>();
    TRttiUtil::RegisterType<TPostgresDBHelper>();
    TRttiUtil::RegisterType<TSqliteDBHelper>();
    TRttiUtil::RegisterType<TAccessDateFormatParser>();
    TRttiUtil::RegisterType<TDB2DateFormatParser>();
    TRttiUtil::RegisterType<TDBFDateFormatParser>();
    TRttiUtil::RegisterType<TMsSqlDateFormatParser>();
    TRttiUtil::RegisterType<TMysqlDateFormatParser>();
    TRttiUtil::RegisterType<TOracleDateFormatParser>();
    TRttiUtil::RegisterType<TPostgresDateFormatParser>();
    TRttiUtil::RegisterType<TSqliteDateFormatParser>();
}

void RegisterSql() {
    RegisterConvertClasses();

    // Logon options and dictionaries of the databases the Qt SQL drivers reach.
    TRttiUtil::RegisterType<TMysqlDBLogonOption>();
    // Logon options and dictionaries exist here for fewer types than the helpers above: the others
    // get only SQL text and date formats.
    TRttiUtil::RegisterType<TPostgresDBLogonOption>();
    TRttiUtil::RegisterType<TSqliteDBLogonOption>();
    TRttiUtil::RegisterType<TMysqlDBDictionary>();
    TRttiUtil::RegisterType<TPostgresDBDictionary>();
    TRttiUtil::RegisterType<TSqliteDBDictionary>();

    TRttiUtil::RegisterType<TSqlExportOptions>();

    // The application's source and target databases, and their settings.
    TAppDatabase::SetCreator(
        [](const QString& databaseType) { return std::make_unique<TDBObjectFactory>(databaseType); });
    // Import and read settings come from the same configuration, so one call fills both.
    TAppDatabase::SetSettingsLoader([](const TConfigIni& config) {
        TDBImportSettings::Load(config);
        TDBReadSettings::Load(config);
    });
}
