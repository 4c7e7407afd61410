#include "framework/core/URttiUtil.h"

#include <QHash>

#include "framework/core/ULog.h"

namespace {
QHash<QString, TRttiUtil::TCreator>& Registry() {
    static QHash<QString, TRttiUtil::TCreator> registry;
    return registry;
}
}  // namespace

QString TRttiUtil::QualifiedNameOf(const QString& className) {
    const QString stem = className.startsWith(QLatin1Char('T')) ? className.mid(1) : className;
    return QStringLiteral("U") + stem + QStringLiteral(".T") + stem;
}

void TRttiUtil::RegisterType(const QString& className, TCreator creator) {
    Registry().insert(QualifiedNameOf(className), std::move(creator));
}

bool TRttiUtil::IsRegistered(const QString& qualifiedName) { return Registry().contains(qualifiedName); }

std::unique_ptr<TObject> TRttiUtil::CreateObject(const QString& qualifiedName) {
    auto it = Registry().constFind(qualifiedName);
    if (it == Registry().constEnd()) {
        const QString msg = QStringLiteral("Can not find class type: ") + qualifiedName;
        TLog::Global()->Error(msg);
        throw Exception(msg);
    }
    std::unique_ptr<TObject> obj = (*it)();
    obj->AfterConstruction();
    return obj;
}

QString TRttiUtil::CastErrorText(const QString& declared, const QString& expected, const QString& actual) {
    return QStringLiteral("Cast Error: ") + declared + QStringLiteral(" to ") + expected +
           QStringLiteral(", Real type: ") + actual;
}
