#include "app/URegisterAll.h"

#include "formats/excel/UExcelExportOptions.h"
#include "formats/excel/UExcelSourceOptions.h"
#include "formats/excel/ui/UExcelExportController.h"
#include "formats/excel/ui/UExcelPageAreas.h"
#include "formats/excel/ui/UExcelSourceController.h"
#include "formats/html/UHtmlExportOptions.h"
#include "formats/html/ui/UHtmlExportController.h"
#include "formats/html/ui/UHtmlExportUIPackage.h"
#include "formats/html/ui/USaveHtmlDlg.h"
#include "formats/json/UJsonExportOptions.h"
#include "formats/json/UJsonSourceOptions.h"
#include "formats/json/ui/UJsonSourceController.h"
#include "formats/json/ui/UOpenJsonDlg.h"
#include "formats/json/ui/UJsonExportController.h"
#include "formats/json/ui/UJsonExportUIPackage.h"
#include "formats/json/ui/USaveJsonDlg.h"
#include "formats/rdf/URdfReader.h"
#include "formats/rdf/URdfSourceOptions.h"
#include "formats/rdf/ui/UOpenRdfDlg.h"
#include "formats/rdf/ui/URdfSourceController.h"
#include "formats/xml/UXmlExportOptions.h"
#include "formats/xml/UXmlSourceOptions.h"
#include "formats/xml/ui/UOpenXmlDlg.h"
#include "formats/xml/ui/UXmlSourceController.h"
#include "formats/xml/ui/USaveXmlDlg.h"
#include "formats/xml/ui/UXmlExportController.h"
#include "formats/xml/ui/UXmlExportUIPackage.h"
#include "framework/app/UConvertItem.h"
#include "framework/app/UConvertSessionExecutor.h"
#include "framework/core/URttiUtil.h"
#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UExcelFolderContainOptions.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/model/UFolderChoiceOptions.h"
#include "framework/model/UFolderContainOptions.h"
#include "framework/text/UIniSourceOptions.h"
#include "framework/text/UTxtExportOptions.h"
#include "framework/text/UTxtSourceOptions.h"
#include "framework/ui/UBatchFileCreator.h"
#include "framework/ui/UConvertExecuteUIPackage.h"
#include "framework/ui/UConvertSessionExecuteController.h"
#include "framework/ui/UDestFileController.h"
#include "framework/ui/UExcelFolderContainController.h"
#include "framework/ui/UFormClasses.h"
#include "framework/ui/UFileDestController.h"
#include "framework/ui/UFolderChoiceController.h"
#include "framework/ui/UFolderContainController.h"
#include "framework/ui/UFolderPageAreas.h"
#include "framework/ui/UTxtExportController.h"
#include "framework/ui/UFieldMapUIPackage.h"
#include "framework/ui/UFileColumnMapController.h"
#include "framework/ui/UGridPreviewController.h"
#include "framework/ui/UIniSourceController.h"
#include "framework/ui/UItemMapColumns.h"
#include "framework/ui/UItemMapUIPackage.h"
#include "framework/ui/UPageAreas.h"
#include "framework/ui/USessionManager.h"
#include "framework/ui/UTxtSourceController.h"
#include "framework/ui/UTxtSourceUIPackage.h"
#include "sql/UAccessDBHelper.h"
#include "sql/UAccessDateFormatParser.h"
#include "sql/UDB2DBHelper.h"
#include "sql/UDB2DateFormatParser.h"
#include "sql/UDBDictionary.h"
#include "sql/UDBFDBHelper.h"
#include "sql/UDBFDateFormatParser.h"
#include "sql/UDBLogonOption.h"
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
#include "sql/ui/UServerLogonForm.h"
#include "sql/ui/USaveSqlDlg.h"
#include "sql/ui/USqlExportController.h"
#include "sql/ui/USqlExportUIPackage.h"

// The one place that registers. A static library's objects that nothing
// references are dropped by the linker, so no class registers itself from a
// static initialiser; each new format adds its classes here, at its place in
// the order below.
void RegisterAll() {
    // Database helpers and date-format parsers of the database types
    // (Access, DB2, DBF, MsSql, Mysql, Oracle, Postgres, Sqlite).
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

    // Logon options and dictionaries of the databases the Qt SQL drivers reach.
    TRttiUtil::RegisterType<TMysqlDBLogonOption>();
    TRttiUtil::RegisterType<TPostgresDBLogonOption>();
    TRttiUtil::RegisterType<TSqliteDBLogonOption>();
    TRttiUtil::RegisterType<TMysqlDBDictionary>();
    TRttiUtil::RegisterType<TPostgresDBDictionary>();
    TRttiUtil::RegisterType<TSqliteDBDictionary>();
    TRttiUtil::RegisterType<TMysqlLogonForm>();
    TRttiUtil::RegisterType<TPostgresLogonForm>();
    TRttiUtil::RegisterType<TSqliteLogonForm>();

    // The source options of Txt, Ini, Excel, Xml, Json, Rdf.
    TRttiUtil::RegisterType<TTxtSourceOptions>();
    TRttiUtil::RegisterType<TIniSourceOptions>();
    TRttiUtil::RegisterType<TExcelSourceOptions>();
    TRttiUtil::RegisterType<TXmlSourceOptions>();
    TRttiUtil::RegisterType<TJsonSourceOptions>();
    TRttiUtil::RegisterType<TRdfSourceOptions>();
    TRttiUtil::RegisterType<TRdfReader>();

    // The folder choice.
    TRttiUtil::RegisterType<TFolderChoiceOptions>();

    // The file destination.
    TConvertSessionObjectFactory::RegisterDirectCreator(
        QStringLiteral("FileDestOptions"), [](const QString& type) { return std::make_unique<TFileDestOptions>(type); });

    // The export options of Txt, Excel, Xml, Json, Html, Sql.
    TRttiUtil::RegisterType<TTxtExportOptions>();
    TRttiUtil::RegisterType<TExcelExportOptions>();
    TRttiUtil::RegisterType<TXmlExportOptions>();
    TRttiUtil::RegisterType<TJsonExportOptions>();
    TRttiUtil::RegisterType<THtmlExportOptions>();
    TRttiUtil::RegisterType<TSqlExportOptions>();

    // The Excel folder container, then the folder container.
    TRttiUtil::RegisterType<TExcelFolderContainOptions>();
    TConvertSessionObjectFactory::RegisterDirectCreator(
        QStringLiteral("FolderContainOptions"),
        [](const QString& type) { return std::make_unique<TFolderContainOptions>(type); });

    // The conversion engine.
    TRttiUtil::RegisterType<TConvertItem>();
    TRttiUtil::RegisterType<TConvertSessionExecutor>();

    // The window's page areas and controllers, then saving sessions and batch files.
    TRttiUtil::RegisterType<TPartUIPackage>();
    TRttiUtil::RegisterType<TTxtSourceUIPackage>();
    TRttiUtil::RegisterType<TTxtSourceController>();
    TRttiUtil::RegisterType<TIniSourceUIPackage>();
    TRttiUtil::RegisterType<TIniSourceController>();
    TRttiUtil::RegisterType<TXmlSourceUIPackage>();
    TRttiUtil::RegisterType<TXmlSourceController>();
    TFormClasses::Register(QStringLiteral("TOpenXmlDlg"), [] { return std::make_unique<TOpenXmlDlg>(); });
    TRttiUtil::RegisterType<TJsonSourceUIPackage>();
    TRttiUtil::RegisterType<TJsonSourceController>();
    TFormClasses::Register(QStringLiteral("TOpenJsonDlg"), [] { return std::make_unique<TOpenJsonDlg>(); });
    TRttiUtil::RegisterType<TRdfSourceUIPackage>();
    TRttiUtil::RegisterType<TRdfSourceController>();
    TFormClasses::Register(QStringLiteral("TOpenRdfDlg"), [] { return std::make_unique<TOpenRdfDlg>(); });
    TRttiUtil::RegisterType<TFieldMapUIPackage>();
    TRttiUtil::RegisterType<TFileColumnMapController>();
    TRttiUtil::RegisterType<TNullFieldMapController>();
    TRttiUtil::RegisterType<TGridPreviewUIPackage>();
    TRttiUtil::RegisterType<TGridPreviewController>();
    TRttiUtil::RegisterType<TNullPreviewController>();
    TRttiUtil::RegisterType<TTxtExportUIPackage>();
    TRttiUtil::RegisterType<TTxtExportController>();
    TRttiUtil::RegisterType<TExcelSourceUIPackage>();
    TRttiUtil::RegisterType<TExcelSourceController>();
    TRttiUtil::RegisterType<TExcelExportUIPackage>();
    TRttiUtil::RegisterType<TExcelExportController>();
    TFormClasses::Register(QStringLiteral("TOpenExcelDlg"), [] { return std::make_unique<TExcelSourcePageArea>(); });
    TFormClasses::Register(QStringLiteral("TSaveExcelDlg"), [] { return std::make_unique<TExcelDestPageArea>(); });
    TConvertSessionObjectFactory::RegisterDirectCreator(
        QStringLiteral("FileDestUIPackage"),
        [](const QString& type) { return std::make_unique<TFileDestUIPackage>(type); });
    TConvertSessionObjectFactory::RegisterDirectCreator(
        QStringLiteral("FileDestController"),
        [](const QString& type) { return std::make_unique<TFileDestController>(type); });
    TRttiUtil::RegisterType<TFolderChoiceUIPackage>();
    TRttiUtil::RegisterType<TFolderChoiceController>();
    TConvertSessionObjectFactory::RegisterDirectCreator(
        QStringLiteral("FolderContainUIPackage"),
        [](const QString& type) { return std::make_unique<TFolderContainUIPackage>(type); });
    TConvertSessionObjectFactory::RegisterDirectCreator(
        QStringLiteral("FolderContainController"),
        [](const QString& type) { return std::make_unique<TFolderContainController>(type); });
    TRttiUtil::RegisterType<TExcelFolderContainUIPackage>();
    TRttiUtil::RegisterType<TExcelFolderContainController>();
    // The export parts of the Xml, Json, Html and Sql destination pages, and their page forms.
    TRttiUtil::RegisterType<TXmlExportUIPackage>();
    TRttiUtil::RegisterType<TXmlExportController>();
    TRttiUtil::RegisterType<TJsonExportUIPackage>();
    TRttiUtil::RegisterType<TJsonExportController>();
    TRttiUtil::RegisterType<THtmlExportUIPackage>();
    TRttiUtil::RegisterType<THtmlExportController>();
    TRttiUtil::RegisterType<TSqlExportUIPackage>();
    TRttiUtil::RegisterType<TSqlExportController>();
    TFormClasses::Register(QStringLiteral("TSaveXmlDlg"), [] { return std::make_unique<TSaveXmlDlg>(); });
    TFormClasses::Register(QStringLiteral("TSaveXmlSetDlg"), [] { return std::make_unique<TSaveXmlSetDlg>(); });
    TFormClasses::Register(QStringLiteral("TSaveJsonDlg"), [] { return std::make_unique<TSaveJsonDlg>(); });
    TFormClasses::Register(QStringLiteral("TSaveJsonSetDlg"), [] { return std::make_unique<TSaveJsonSetDlg>(); });
    TFormClasses::Register(QStringLiteral("TSaveHtmlDlg"), [] { return std::make_unique<TSaveHtmlDlg>(); });
    TFormClasses::Register(QStringLiteral("TSaveFileSetDlg"), [] { return std::make_unique<TSaveFileSetDlg>(); });
    TFormClasses::Register(QStringLiteral("TSaveSqlDlg"), [] { return std::make_unique<TSaveSqlDlg>(); });
    TFormClasses::Register(QStringLiteral("TSaveSqlSetDlg"), [] { return std::make_unique<TSaveSqlSetDlg>(); });
    TRttiUtil::RegisterType<TItemMapUIPackage>();
    TRttiUtil::RegisterType<TFileItemMapSourceColumnController>();
    TRttiUtil::RegisterType<TFileItemMapDestColumnController>();
    TRttiUtil::RegisterType<TNullItemMapFiledsConfigColumnController>();
    TRttiUtil::RegisterType<TConvertExecuteUIPackage>();
    TRttiUtil::RegisterType<TConvertSessionExecuteController>();
    TRttiUtil::RegisterType<TLogonBatchFileCreator>();

    // The wizard page forms of the framework, by the class names the product factory gives.
    TFormClasses::Register(
        QStringLiteral("TOpenTxtDlg"), [] { return std::make_unique<TTxtSourcePageArea>(); }, &SetTxtSourceFileType);
    TFormClasses::Register(QStringLiteral("TOpenIniDlg"), [] { return std::make_unique<TIniSourcePageArea>(); });
    TFormClasses::Register(
        QStringLiteral("TSaveTxtDlg"),
        [] { return std::make_unique<TTxtDestPageArea>(nullptr, QStringLiteral("txt")); }, &SetTxtDestFileType);
    TFormClasses::Register(
        QStringLiteral("TOpenFolderDlg"), [] { return std::make_unique<TOpenFolderPageArea>(); }, &SetFolderFileMask);
    TFormClasses::Register(
        QStringLiteral("TSaveTxtSetDlg"), [] { return std::make_unique<TDestSetPageArea>(QStringLiteral("Txt")); },
        &SetTxtDestSetFileType);
    TFormClasses::Register(QStringLiteral("TSaveExcelSetDlg"),
                           [] { return std::make_unique<TDestSetPageArea>(QStringLiteral("Excel")); });
    TRttiUtil::RegisterType<TSessionManager>();
}
