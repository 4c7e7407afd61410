#pragma once
#include <memory>

#include "framework/app/UConvertApp.h"

class TDBObjectFactory;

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

    TDBObjectFactory* SourceDatabase() const { return FSourceDatabase.get(); }
    // The source's object when both sides are one database.
    TDBObjectFactory* TargetDatabase() const;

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
    std::unique_ptr<TDBObjectFactory> FSourceDatabase;
    std::unique_ptr<TDBObjectFactory> FTargetDatabase;  // empty when the source serves both sides
};

// The database objects of the application, published by CreateDBObjects and
// cleared when they are freed; none in this product.
TDBObjectFactory* SourceDBObject();
TDBObjectFactory* TargetDBObject();
void SetDBObjects(TDBObjectFactory* source, TDBObjectFactory* target);
