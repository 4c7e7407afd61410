#pragma once
#include <memory>

#include "framework/app/UConvertApp.h"

class TAppDatabase;

// The application of converting programs with a database side: the source and
// target database types come from the product name ("<Source>To<Target>").
class TDBConvertApp : public TConvertApp {
    QUORLANE_CLASS(TDBConvertApp)
public:
    int RunCommandLine() override;
    QString SystemInfo() const override;
    void CreateDBObjects() override;
    void FreeDBObjects() override;
    TDBLogonOption* GetSourceDBLogon() const override;
    TDBLogonOption* GetTargetDBLogon() const override;
    TDBConvertApp();
    ~TDBConvertApp() override;

    TAppDatabase* SourceDatabase() const { return FSourceDatabase.get(); }
    // The source's object when both sides are one database.
    TAppDatabase* TargetDatabase() const;

    virtual void GetSourceDBType();
    virtual void GetTargetDBType();
    virtual bool SameSourceAndTarget() const { return false; }

    const QString& SourceDBType() const { return FSourceDBType; }
    const QString& TargetDBType() const { return FTargetDBType; }

    // The product's one-word name.
    static QString ProductName() { return QStringLiteral("Quorlane"); }

protected:
    QString FSourceDBType;
    QString FTargetDBType;
    std::unique_ptr<TAppDatabase> FSourceDatabase;
    std::unique_ptr<TAppDatabase> FTargetDatabase;  // empty when the source serves both sides
};
