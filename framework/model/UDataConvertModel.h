#pragma once
#include <QString>

#include "common/src/base/UException.h"
#include "common/src/base/UObject.h"
#include "framework/core/URttiUtil.h"
#include "framework/model/UOptionKeys.h"

// Base of every options object: it saves its own keys into a section of a
// session file and reads them back.
class TDataConvertModel : public TObject {
    QUORLANE_CLASS(TDataConvertModel)
public:
    virtual void SaveToFile(const QString& fileName, const QString& section) = 0;
    virtual void LoadFromFile(const QString& fileName, const QString& section) = 0;
    // True when the other model holds the same settings; a model of another
    // class raises the cast error.
    virtual bool Equals(const TDataConvertModel& other) const = 0;
    virtual void AfterLoad() {}
    // The keys that save, load and compare share, where a class keeps them in
    // one table (with those of the parts it holds); empty elsewhere.
    virtual QList<TSessionKey> SessionKeys() const { return {}; }
    virtual QString ToString() const { return QStringLiteral("DataConvertModel class ") + ClassName(); }
};

// While one of these exists, loading options reads keys only: no download and
// no source sample (used to compare a session with its file).
class TSideEffectFreeLoad {
public:
    TSideEffectFreeLoad() { ++Depth(); }
    ~TSideEffectFreeLoad() { --Depth(); }
    TSideEffectFreeLoad(const TSideEffectFreeLoad&) = delete;
    TSideEffectFreeLoad& operator=(const TSideEffectFreeLoad&) = delete;
    static bool Active() { return Depth() > 0; }

private:
    static int& Depth() {
        static int depth = 0;
        return depth;
    }
};

// Checked conversion of a model passed to Equals or Assign: raises the cast
// error naming the declared class when the model is of another class.
template <class T>
const T& ModelCast(const TObject& model, const QString& declared = QStringLiteral("TDataConvertModel")) {
    if (const T* t = dynamic_cast<const T*>(&model))
        return *t;
    throw Exception(TRttiUtil::CastErrorText(declared, T::StaticClassName(), model.ClassName()));
}

// Whose keys an options class saves, loads, compares and lists: its own table
// only, or those of its base class first and then its own.
enum class TKeyChain { Own, BaseFirst };

// The session overrides of an options class T that keeps its keys in one
// table, T::KeyTable(). T derives from TKeyedOptions<T, Base> instead of Base;
// a class that does more on load overrides LoadFromFile and calls this one.
template <class T, class Base, TKeyChain Chain = TKeyChain::Own>
class TKeyedOptions : public Base {
public:
    using Base::Base;

    void SaveToFile(const QString& fileName, const QString& section) override {
        if constexpr (Chain == TKeyChain::BaseFirst)
            Base::SaveToFile(fileName, section);
        T::KeyTable().Save(Self(), fileName, section);
    }
    void LoadFromFile(const QString& fileName, const QString& section) override {
        if constexpr (Chain == TKeyChain::BaseFirst)
            Base::LoadFromFile(fileName, section);
        T::KeyTable().Load(static_cast<T&>(*this), fileName, section);
    }
    bool Equals(const TDataConvertModel& other) const override {
        if (!T::KeyTable().Same(Self(), ModelCast<T>(other)))
            return false;
        if constexpr (Chain == TKeyChain::BaseFirst)
            return Base::Equals(other);
        return true;
    }
    QList<TSessionKey> SessionKeys() const override {
        if constexpr (Chain == TKeyChain::BaseFirst)
            return Base::SessionKeys() + T::KeyTable().Keys(Self());
        return T::KeyTable().Keys(Self());
    }

private:
    const T& Self() const { return static_cast<const T&>(*this); }
};
