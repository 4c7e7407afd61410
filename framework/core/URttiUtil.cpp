/*
 * Keeps two maps from qualified class name to creator function, one for parameterless constructors
 * and one for constructors that take an owner. Registering converts the class name to the
 * qualified form, while lookups expect that form already. Both create methods run
 * AfterConstruction before handing the object over, and an unknown name is logged and thrown.
 */
#include "framework/core/URttiUtil.h"

#include <QHash>

#include "framework/core/ULog.h"

namespace {
// The local static is built on first use, so a registration made during static initialisation
// finds the map ready.
QHash<QString, TRttiUtil::TCreator>& CreatorRegistry() {
    static QHash<QString, TRttiUtil::TCreator> registry;
    return registry;
}

QHash<QString, TRttiUtil::TComponentCreator>& ComponentRegistry() {
    static QHash<QString, TRttiUtil::TComponentCreator> registry;
    return registry;
}

[[noreturn]] void RaiseNotFound(const QString& qualifiedName) {
    const QString msg = QStringLiteral("Can not find class type: ") + qualifiedName;
    TLog::Global()->Error(msg);
    throw Exception(msg);
}
}  // namespace

// A name without a leading T is its own stem: "TFoo" and "Foo" both give "UFoo.TFoo".
QString TRttiUtil::QualifiedNameOf(const QString& className) {
    const QString stem = className.startsWith(QLatin1Char('T')) ? className.mid(1) : className;
    return QStringLiteral("U") + stem + QStringLiteral(".T") + stem;
}

void TRttiUtil::RegisterType(const QString& className, TCreator creator) {
    // insert replaces an existing entry, so the last creator registered for a name wins.
    CreatorRegistry().insert(QualifiedNameOf(className), std::move(creator));
}

void TRttiUtil::RegisterComponentType(const QString& className, TComponentCreator creator) {
    ComponentRegistry().insert(QualifiedNameOf(className), std::move(creator));
}

bool TRttiUtil::IsRegistered(const QString& qualifiedName) {
    return CreatorRegistry().contains(qualifiedName) || ComponentRegistry().contains(qualifiedName);
}

std::unique_ptr<TObject> TRttiUtil::CreateObject(const QString& qualifiedName) {
    auto it = CreatorRegistry().constFind(qualifiedName);
    if (it == CreatorRegistry().constEnd())
        RaiseNotFound(qualifiedName);
    std::unique_ptr<TObject> obj = (*it)();
    obj->AfterConstruction();
    return obj;
}

std::unique_ptr<TObject> TRttiUtil::CreateComponent(const QString& qualifiedName, TObject* owner) {
    auto it = ComponentRegistry().constFind(qualifiedName);
    if (it == ComponentRegistry().constEnd()) {
        // A class known only to the other map is not "not found"; it gets its own error below.
        if (!CreatorRegistry().contains(qualifiedName))
            RaiseNotFound(qualifiedName);
        // Without an owner the parameterless constructor does the same.
        if (!owner)
            return CreateObject(qualifiedName);
        throw Exception(QStringLiteral("Can not create class type with an owner: ") + qualifiedName);
    }
    std::unique_ptr<TObject> obj = (*it)(owner);
    obj->AfterConstruction();
    return obj;
}

QString TRttiUtil::CastErrorText(const QString& declared, const QString& expected, const QString& actual) {
    return QStringLiteral("Cast Error: ") + declared + QStringLiteral(" to ") + expected +
           QStringLiteral(", Real type: ") + actual;
}
