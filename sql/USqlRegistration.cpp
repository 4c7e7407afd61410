/*
 * Registers the SQL destination's classes with the runtime type registry and then loads the
 * database settings from the global configuration. Each dialect takes part twice, once with its
 * helper and once with its date parser, so a new dialect needs a line in both groups.
 */
#include "sql/USqlRegistration.h"

#include "framework/core/UConfigIni.h"
#include "framework/model/URttiUtil.h"
#include "sql/UAccessDBHelper.h"
#include "sql/UAccessDateFormatParser.h"
#include "sql/UDB2DBHelper.h"
#include "sql/UDB2DateFormatParser.h"
#include "sql/UDBFDBHelper.h"
#include "sql/UDBFDateFormatParser.h"
#include "sql/UDBImportSettings.h"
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

void RegisterSqlFormat() {
    // TSqlExportOptions::CheckOutputValues looks a helper up by class name in this registry; a
    // dialect left out here is refused there with "Can not find class type".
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
    TRttiUtil::RegisterType<TSqlExportOptions>();
    // One configuration object serves both loads, so import and read settings come from the same
    // source.
    const TConfigIni config = TConfigIni::Global();
    TDBImportSettings::Load(config);
    TDBReadSettings::Load(config);
}
