#pragma once
#include <QString>

#include "common/src/base/UObject.h"

class QWidget;

// A control bundle: finds the controls of a page by their object names.
class TUIPackage : public TObject {
    QUORLANE_CLASS(TUIPackage)
public:
    virtual void Bind(QWidget* form) { (void)form; }
};

// The bundle of one page area; every controller receives one of these.
class TPartUIPackage : public TUIPackage {
    QUORLANE_CLASS(TPartUIPackage)
};

// Base of a source format's page bundle.
class TSourceUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TSourceUIPackage)
public:
    QString SetType = QStringLiteral("SetType1To1");
};
