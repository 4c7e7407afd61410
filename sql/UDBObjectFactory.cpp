#include "sql/UDBObjectFactory.h"

#include "framework/core/UDBUtil.h"
#include "framework/core/URttiUtil.h"

QString TDBObjectFactory::DBHelperClassName(const QString& databaseType) {
    return ProviderClassName(databaseType, QStringLiteral("DBHelper"));
}

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const QString& databaseType) {
    return TRttiUtil::CreateObjectAs<TDBHelper>(DBHelperClassName(databaseType));
}
