#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <type_traits>

#include "common/src/base/UException.h"
#include "common/src/base/UObject.h"

// Registry of classes that are created by their qualified name
// ("U" + stem + ".T" + stem, e.g. "UTxtSourceOptions.TTxtSourceOptions").
class TRttiUtil {
public:
    using TCreator = std::function<std::unique_ptr<TObject>()>;
    // A constructor that takes the owner (a component created for another object).
    using TComponentCreator = std::function<std::unique_ptr<TObject>(TObject* owner)>;

    // "U" + stem + ".T" + stem for a class name "T" + stem.
    static QString QualifiedNameOf(const QString& className);

    // Makes a class findable by its qualified name; registering twice is harmless.
    static void RegisterType(const QString& className, TCreator creator);
    template <class T>
    static void RegisterType() {
        RegisterType(T::StaticClassName(), [] { return std::unique_ptr<TObject>(new T()); });
    }

    // A class with a constructor that takes its owner; it can then be created by
    // CreateComponent and, when it also has a parameterless one, by CreateObject.
    static void RegisterComponentType(const QString& className, TComponentCreator creator);
    template <class T>
    static void RegisterComponentType() {
        RegisterComponentType(T::StaticClassName(),
                              [](TObject* owner) { return std::unique_ptr<TObject>(new T(owner)); });
        if constexpr (std::is_default_constructible_v<T>)
            RegisterType<T>();
    }

    static bool IsRegistered(const QString& qualifiedName);

    // Creates the class through its parameterless constructor and runs
    // AfterConstruction(). Raises "Can not find class type: <name>" (also logged
    // at error level on the global logger) when the name is unknown.
    static std::unique_ptr<TObject> CreateObject(const QString& qualifiedName);

    // Creates the class through its constructor that takes the owner and runs
    // AfterConstruction(); the caller holds the object and gives it to the owner.
    // Raises "Can not find class type: <name>" (logged too) when the name is
    // unknown, and "Can not create class type with an owner: <name>" when the
    // class was registered without that constructor.
    static std::unique_ptr<TObject> CreateComponent(const QString& qualifiedName, TObject* owner);

    // Typed creation: the object when it is a T, otherwise the cast error
    // "Cast Error: TObject to <expected>, Real type: <actual>".
    template <class T>
    static std::unique_ptr<T> CreateObjectAs(const QString& qualifiedName) {
        std::unique_ptr<TObject> obj = CreateObject(qualifiedName);
        return CheckedCast<T>(std::move(obj));
    }

    template <class T>
    static std::unique_ptr<T> CreateComponentAs(const QString& qualifiedName, TObject* owner) {
        return CheckedCast<T>(CreateComponent(qualifiedName, owner));
    }

    template <class T>
    static std::unique_ptr<T> CheckedCast(std::unique_ptr<TObject> obj) {
        if (!obj)
            return nullptr;
        if (T* t = dynamic_cast<T*>(obj.get())) {
            obj.release();
            return std::unique_ptr<T>(t);
        }
        QString actual = obj->ClassName();
        obj->BeforeDestruction();
        throw Exception(CastErrorText(QStringLiteral("TObject"), T::StaticClassName(), actual));
    }

    static QString CastErrorText(const QString& declared, const QString& expected, const QString& actual);
};

// Checked cast of a plain pointer; raises the cast error naming the declared class.
template <class T>
T* CheckedCast(TObject* obj, const QString& declared = QStringLiteral("TObject")) {
    if (!obj)
        return nullptr;
    if (T* t = dynamic_cast<T*>(obj))
        return t;
    throw Exception(TRttiUtil::CastErrorText(declared, T::StaticClassName(), obj->ClassName()));
}
