/*
 * Enters the SQL user interface classes in two registries: types go to TRttiUtil, and page forms
 * go to TFormClasses under a name with a factory.
 */
#include "sql/ui/URegisterSqlUI.h"

#include <memory>

#include "framework/core/URttiUtil.h"
#include "framework/ui/UFormClasses.h"
#include "sql/ui/UServerLogonForm.h"
#include "sql/ui/USaveSqlDlg.h"
#include "sql/ui/USqlExportController.h"
#include "sql/ui/USqlExportUIPackage.h"

void RegisterSqlUI() {
    // Logon forms of the databases the Qt SQL drivers reach.
    TRttiUtil::RegisterType<TMysqlLogonForm>();
    TRttiUtil::RegisterType<TPostgresLogonForm>();
    TRttiUtil::RegisterType<TSqliteLogonForm>();
    TRttiUtil::RegisterType<TSqlExportUIPackage>();
    TRttiUtil::RegisterType<TSqlExportController>();
    // TSaveSqlDlg declares no QUORLANE_CLASS of its own, so its name is spelled out here.
    TFormClasses::Register(QStringLiteral("TSaveSqlDlg"), [] { return std::make_unique<TSaveSqlDlg>(); });
    TFormClasses::Register(QStringLiteral("TSaveSqlSetDlg"), [] { return std::make_unique<TSaveSqlSetDlg>(); });
}
