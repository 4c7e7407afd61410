#pragma once
#include <QList>
#include <memory>

#include "common/src/base/UObject.h"
#include "framework/ui/UDataConvertView.h"

class TDataConvertModel;
class TPartUIPackage;

// Moves values between one view and one options model; controllers form a tree
// that loads (parents first), saves (children first) and validates as a whole.
class TDataConvertController : public TObject {
    QUORLANE_CLASS(TDataConvertController)
public:
    TDataConvertController();
    ~TDataConvertController() override;

    TNotifyEvent OnChange;

    virtual void DoSaveSessionOptions() {}
    virtual void DoLoadSessionOptions() {}
    // Takes the bundle as the controller's own bundle class and makes the view.
    virtual void InitUI(TPartUIPackage* package) { (void)package; }
    virtual void InitUIForSubControllers();
    virtual bool DoValidate() { return true; }
    virtual void SetOptions(TDataConvertModel* options) { FOptions = options; }

    void Init(TPartUIPackage* package);
    // A user change: the view goes into the model at once, then DoChange.
    void ViewChanged(QObject* sender);
    // Runs the model's AfterLoad and OnChange, only when OnChange is assigned.
    void DoChange(QObject* sender);
    void SaveAndNotify();
    // Raises "Can not load session" after logging the failure with its class.
    void LoadSessionOptions();
    // Raises "Can not save session" after logging the failure with its class.
    void SaveSessionOptions();
    bool Validate();

    TDataConvertView* View() const { return FView.get(); }
    TPartUIPackage* Package() const { return FPackage; }
    TDataConvertModel* Options() const { return FOptions; }
    const QList<TDataConvertController*>& SubControllers() const { return FSubControllers; }

protected:
    // The context of direct control connections; they end with the controller.
    QObject* Context() const { return FContext.get(); }
    void SetView(std::unique_ptr<TDataConvertView> view) { FView = std::move(view); }
    // The list does not own them.
    QList<TDataConvertController*> FSubControllers;

private:
    std::unique_ptr<QObject> FContext = std::make_unique<QObject>();
    TPartUIPackage* FPackage = nullptr;
    TDataConvertModel* FOptions = nullptr;
    std::unique_ptr<TDataConvertView> FView;
};
