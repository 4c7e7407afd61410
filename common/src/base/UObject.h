#pragma once
#include <QString>

// Declares the designed class name of a class that is created by name, cast with
// a checked cast or named in a message (typeid names are mangled).
#define QUORLANE_CLASS(Name)                                             \
public:                                                                  \
    static QString StaticClassName() { return QStringLiteral(#Name); }   \
    QString ClassName() const override { return QStringLiteral(#Name); } \
                                                                         \
private:

// Root of the program's class hierarchies.
//
// Construction is two-phase: constructors do no virtual dispatch; whoever creates
// an object that needs it calls AfterConstruction() once it is fully built, and an
// owner calls BeforeDestruction() before it frees such an object.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static QString StaticClassName() { return QStringLiteral("TObject"); }
    virtual QString ClassName() const { return QStringLiteral("TObject"); }

    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}
};
