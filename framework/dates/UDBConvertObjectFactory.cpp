#include "framework/dates/UDBConvertObjectFactory.h"

#include "framework/core/ULog.h"
#include "framework/model/URttiUtil.h"

QString TDBConvertObjectFactory::ProviderKey(const QString& databaseTypeName) {
    const QString lower = databaseTypeName.toLower();
    static const char* const tests[][2] = {
        {"postgres", "Postgres"}, {"sql server", "MsSql"}, {"mysql", "Mysql"}, {"sqlite", "Sqlite"}, {"dbf", "DBF"}};
    for (const auto& t : tests) {
        if (lower.contains(QLatin1String(t[0])))
            return QString::fromLatin1(t[1]);
    }
    return databaseTypeName;
}

QString TDBConvertObjectFactory::DateFormatParserClassName(const QString& databaseTypeName) {
    const QString stem = ProviderKey(databaseTypeName) + QStringLiteral("DateFormatParser");
    return QStringLiteral("U") + stem + QStringLiteral(".T") + stem;
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::CreateParserByClassName(const QString& qualifiedName) {
    if (!TRttiUtil::IsRegistered(qualifiedName)) {
        // The registry logs its own message and raises; here the answer is "no parser".
        try {
            TRttiUtil::CreateObject(qualifiedName);
        } catch (const Exception&) {
        }
        return nullptr;
    }
    std::unique_ptr<TObject> object = TRttiUtil::CreateObject(qualifiedName);
    return TRttiUtil::CheckedCast<TDateFormatParser>(std::move(object));
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::CreateDateFormatParser(const QString& databaseTypeName) {
    const QString name = DateFormatParserClassName(databaseTypeName);
    if (TRttiUtil::IsRegistered(name))
        return CreateParserByClassName(name);
    TLog::Global()->Log(llWarn, QStringLiteral("No date format parser %1 for the database type \"%2\", "
                                               "using the generic parser")
                                    .arg(name, databaseTypeName));
    return TDateFormatParser::Create();
}
