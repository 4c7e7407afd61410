#pragma once
#include <QString>
#include <memory>

#include "framework/ui/USourceController.h"
#include "framework/ui/UUIUtil.h"

// The controller of a source page: its options of class TOptions, its view
// TView made on the bundle TPackage, the file set from outside, and the
// session loaded into the view with the view's events off.
template <class TOptions, class TPackage, class TView>
class TSourcePageController : public TSourceController {
public:
    void SetOptions(TDataConvertModel* options) override {
        TSourceController::SetOptions(options);
        FPageOptions = DeclaredCast<TOptions>(options, QStringLiteral("TDataConvertModel"));
    }
    void InitUI(TPartUIPackage* package) override {
        auto* bundle = CastPackage(package);
        auto view = std::make_unique<TView>(*bundle);
        FPageView = view.get();
        SetView(std::move(view));
    }
    void DoSaveSessionOptions() override {
        if (FPageView && FPageOptions)
            SaveToOptions(*FPageView, *FPageOptions);
    }
    void DoLoadSessionOptions() override {
        if (!FPageView || !FPageOptions)
            return;
        FPageView->DisableEvents();
        try {
            LoadFromOptions(*FPageView, *FPageOptions);
        } catch (...) {
            FPageView->EnableEvents();
            throw;
        }
        FPageView->EnableEvents();
    }
    void SetSourceFile(const QString& fileName) override {
        if (FPageView)
            FPageView->SetFileName(fileName);
    }

protected:
    // The page's bundle as a TPackage; any other class raises the cast error.
    virtual TPackage* CastPackage(TPartUIPackage* package) {
        return DeclaredCast<TPackage>(package, QStringLiteral("TPartUIPackage"));
    }
    virtual void SaveToOptions(TView& view, TOptions& options) = 0;
    // Runs with the view's events off.
    virtual void LoadFromOptions(TView& view, TOptions& options) = 0;
    TView* PageView() const { return FPageView; }

private:
    TOptions* FPageOptions = nullptr;
    TView* FPageView = nullptr;
};
