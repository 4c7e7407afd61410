#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TConfigIni;
class TDBLogonOption;

// What the batch options ask of a database logon option (TLogonOption).
class TAppLogonOption {
public:
    virtual ~TAppLogonOption() = default;
    // False with the reason in GetErrorText when the settings are not complete.
    virtual bool Validate() = 0;
    virtual QString GetErrorText() const = 0;
    virtual void SaveToIni(const QString& fileName, const QString& section) const = 0;
    // The database type's name.
    virtual QString GetTypeName() const = 0;
    // The logon as name="value" pairs.
    virtual QString GetCmdLineParams() const = 0;
};

// One database side of the application (its source or its target) as the
// application layer sees it. The database layer registers the creator, so the
// application reaches databases without including their classes.
class TAppDatabase {
public:
    virtual ~TAppDatabase() = default;

    virtual TDBLogonOption* GetLogonOption() const = 0;
    virtual bool Connected() const = 0;
    virtual QString ServerVersion() const = 0;
    // False (with the reason logged) when the logon fails.
    virtual bool LogonFromCmdLine(const QStringList& params) = 0;
    virtual bool LogonFromIni(const QString& fileName, const QString& section) = 0;
    // Runs a script of statements on the side's connection; raises on failure.
    virtual void ExecuteScript(const QString& text) = 0;
    // Tests the connection and reopens it when it is lost; never raises.
    virtual bool EnsureConnected() = 0;

    using TCreator = std::function<std::unique_ptr<TAppDatabase>(const QString& databaseType)>;
    using TSettingsLoader = std::function<void(const TConfigIni&)>;
    static void SetCreator(TCreator creator);
    // The side of a database type; raises when no database layer is registered.
    static std::unique_ptr<TAppDatabase> Create(const QString& databaseType);
    // The database settings of the program's configuration, when a database layer is registered.
    static void SetSettingsLoader(TSettingsLoader loader);
    static void LoadSettings(const TConfigIni& config);
};

// The application's current source and target databases (their object
// factories), published by the application when it makes them and cleared
// when it frees them; none in this product.
TAppDatabase* SourceDBObjectFactory();
TAppDatabase* TargetDBObjectFactory();
void SetDBObjectFactories(TAppDatabase* source, TAppDatabase* target);
