#include "framework/app/UDBConvertApp.h"

#include "framework/core/UDBUtil.h"
#include "framework/core/ULog.h"
#include "framework/app/UDBConvertCmdLineProcessor.h"
#include "framework/core/UStringUtil.h"

int TDBConvertApp::RunCommandLine() {
    TDBConvertCmdLineProcessor processor;
    processor.SetSourceDatabase(nullptr);  // this product has no database objects
    processor.SetTargetDatabase(nullptr);
    processor.SetSessionObjectFactory(Factory());
    return processor.Execute(Arguments());
}

QString TDBConvertApp::SystemInfo() const {
    // Database objects add their server versions here once they exist.
    return TConvertApp::SystemInfo();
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
    // Database objects for non-empty types are made here once the database layer exists.
}

void TDBConvertApp::FreeDBObjects() {}
