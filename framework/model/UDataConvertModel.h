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
