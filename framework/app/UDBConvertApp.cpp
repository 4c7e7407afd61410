/*
 * Holds up to two database objects, one per side of a conversion, and lends them to the object
 * factories and the command-line run. CreateDBObjects must come first: it sets the type names,
 * creates the objects from them and registers both sides. One object can serve both sides, so
 * users go through TargetDatabase() rather than the field. FreeDBObjects undoes the registration
 * and the ownership.
 */
#include "framework/app/UDBConvertApp.h"

#include "framework/core/UDBUtil.h"
#include "framework/core/ULog.h"
#include "framework/app/UDBConvertCmdLineProcessor.h"
#include "framework/core/UStringUtil.h"
#include "framework/engine/UAppDatabase.h"

TDBConvertApp::TDBConvertApp() = default;

TDBConvertApp::~TDBConvertApp() {
    // Members are destroyed after this body, so factories still pointing at them are cleared here;
    // a registration belonging to other objects stays.
    TAppDatabase* current = SourceDBObjectFactory();
    if (current && (current == FSourceDatabase.get() || current == FTargetDatabase.get()))
        SetDBObjectFactories(nullptr, nullptr);
}

TAppDatabase* TDBConvertApp::TargetDatabase() const {
    return FTargetDatabase ? FTargetDatabase.get() : SameSourceAndTarget() ? FSourceDatabase.get() : nullptr;
}

TDBLogonOption* TDBConvertApp::GetSourceDBLogon() const {
    return FSourceDatabase ? FSourceDatabase->GetLogonOption() : nullptr;
}

TDBLogonOption* TDBConvertApp::GetTargetDBLogon() const {
    TAppDatabase* target = TargetDatabase();
    return target ? target->GetLogonOption() : nullptr;
}

int TDBConvertApp::RunCommandLine() {
    TDBConvertCmdLineProcessor processor;
    // When one object serves both sides, the processor gets the same pointer twice and logs on
    // once.
    processor.SetSourceDatabase(SourceDatabase());
    processor.SetTargetDatabase(TargetDatabase());
    processor.SetSessionObjectFactory(Factory());
    return processor.Execute(Arguments());
}

QString TDBConvertApp::SystemInfo() const {
    QString info = TConvertApp::SystemInfo();
    const std::pair<TAppDatabase*, const char*> sides[] = {{SourceDatabase(), "Source DB Version: "},
                                                           {TargetDatabase(), "Dest DB Version: "}};
    for (const auto& [database, label] : sides) {
        if (database && database->Connected())
            info += QStringLiteral("\r\n") + QLatin1String(label) + database->ServerVersion();
    }
    return info;
}

// "Quorlane" contains no "To", so the type stays empty and CreateDBObjects skips that side unless
// an override sets it.
void TDBConvertApp::GetSourceDBType() {
    const QString name = ProductName();
    FSourceDBType = name.contains(QLatin1String("To"))
                        ? ProviderFromAbbreviation(TextBefore(name, QStringLiteral("To")))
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
        FSourceDatabase = TAppDatabase::Create(FSourceDBType);
    if (!SameSourceAndTarget() && !FTargetDBType.isEmpty())
        FTargetDatabase = TAppDatabase::Create(FTargetDBType);
    SetDBObjectFactories(SourceDatabase(), TargetDatabase());
}

void TDBConvertApp::FreeDBObjects() {
    // Unregistered before the resets, so the factories never hold a deleted object.
    SetDBObjectFactories(nullptr, nullptr);
    FTargetDatabase.reset();
    FSourceDatabase.reset();
}
