#include "framework/app/UDBConvertApp.h"

#include "framework/core/UDBUtil.h"
#include "framework/core/ULog.h"
#include "framework/app/UDBConvertCmdLineProcessor.h"
#include "framework/core/UStringUtil.h"
#include "sql/UDBConnection.h"
#include "sql/UDBLogon.h"
#include "sql/UDBObjectFactory.h"

namespace {
TDBObjectFactory* sourceDBObject = nullptr;
TDBObjectFactory* targetDBObject = nullptr;
}  // namespace

TDBObjectFactory* SourceDBObject() { return sourceDBObject; }
TDBObjectFactory* TargetDBObject() { return targetDBObject; }
void SetDBObjects(TDBObjectFactory* source, TDBObjectFactory* target) {
    sourceDBObject = source;
    targetDBObject = target;
}

TDBConvertApp::TDBConvertApp() = default;

TDBConvertApp::~TDBConvertApp() {
    if (sourceDBObject == FSourceDatabase.get() || sourceDBObject == FTargetDatabase.get())
        SetDBObjects(nullptr, nullptr);
}

TDBObjectFactory* TDBConvertApp::TargetDatabase() const {
    return FTargetDatabase ? FTargetDatabase.get() : SameSourceAndTarget() ? FSourceDatabase.get() : nullptr;
}

TDBLogonOption* TDBConvertApp::GetSourceDBLogon() const {
    return FSourceDatabase ? FSourceDatabase->GetDBLogon()->GetLogonOption() : nullptr;
}

TDBLogonOption* TDBConvertApp::GetTargetDBLogon() const {
    TDBObjectFactory* target = TargetDatabase();
    return target ? target->GetDBLogon()->GetLogonOption() : nullptr;
}

int TDBConvertApp::RunCommandLine() {
    TDBConvertCmdLineProcessor processor;
    processor.SetSourceDatabase(SourceDatabase());
    processor.SetTargetDatabase(TargetDatabase());
    processor.SetSessionObjectFactory(Factory());
    return processor.Execute(Arguments());
}

QString TDBConvertApp::SystemInfo() const {
    QString info = TConvertApp::SystemInfo();
    const std::pair<TDBObjectFactory*, const char*> sides[] = {{SourceDatabase(), "Source DB Version: "},
                                                               {TargetDatabase(), "Dest DB Version: "}};
    for (const auto& [database, label] : sides) {
        TDBConnection* connection = database ? database->GetConnection() : nullptr;
        if (connection && connection->Connected())
            info += QStringLiteral("\r\n") + QLatin1String(label) + connection->ServerVersion();
    }
    return info;
}

void TDBConvertApp::GetSourceDBType() {
    const QString name = ProductName();
    FSourceDBType = name.contains(QLatin1String("To")) ? ProviderFromAbbreviation(TextBefore(name, QStringLiteral("To")))
                                                      : QString();
}

void TDBConvertApp::GetTargetDBType() {
    const QString name = ProductName();
    FTargetDBType = name.contains(QLatin1String("To")) ? ProviderFromAbbreviation(TextAfter(name, QStringLiteral("To")))
                                                      : QString();
}

void TDBConvertApp::CreateDBObjects() {
    GetSourceDBType();
    GetTargetDBType();
    if (!FSourceDBType.isEmpty())
        FSourceDatabase = std::make_unique<TDBObjectFactory>(FSourceDBType);
    if (!SameSourceAndTarget() && !FTargetDBType.isEmpty())
        FTargetDatabase = std::make_unique<TDBObjectFactory>(FTargetDBType);
    SetDBObjects(SourceDatabase(), TargetDatabase());
}

void TDBConvertApp::FreeDBObjects() {
    SetDBObjects(nullptr, nullptr);
    FTargetDatabase.reset();
    FSourceDatabase.reset();
}
