/*
 * Picks a date format parser class by the name built from the database type and creates it through
 * the class registry. CreateDateFormatParser falls back to the generic parser, while
 * CreateParserByClassName answers null for an unknown class.
 */
#include "framework/dates/UDBConvertObjectFactory.h"

#include "framework/core/UDBUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/URttiUtil.h"

QString TDBConvertObjectFactory::ProviderKey(const QString& databaseTypeName) {
    return ProviderFromText(databaseTypeName);
}

QString TDBConvertObjectFactory::DateFormatParserClassName(const QString& databaseTypeName) {
    // For the key "Postgres" this gives "UPostgresDateFormatParser.TPostgresDateFormatParser".
    return ProviderClassName(databaseTypeName, QStringLiteral("DateFormatParser"));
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
    // Asked here first, so that an unknown class leads to the one warning below and not to the
    // registry's own message as well.
    if (TRttiUtil::IsRegistered(name))
        return CreateParserByClassName(name);
    TLog::Global()->Log(llWarn, QStringLiteral("No date format parser %1 for the database type \"%2\", "
                                               "using the generic parser")
                                    .arg(name, databaseTypeName));
    return TDateFormatParser::Create();
}
