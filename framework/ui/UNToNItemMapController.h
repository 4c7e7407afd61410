#pragma once
#include <memory>

#include "framework/ui/UItemMapController.h"

class TConvertTypeOptions;
class TItemMapDestColumnController;
class TItemMapFieldsConfigColumnController;
class TItemMapSourceColumnController;
class TItemMapUIPackage;

// The item map of the shapes without a "Map Items" page: nothing to map.
class TNullItemMapController : public TItemMapController {
    QUORLANE_CLASS(TNullItemMapController)
public:
    void SourceSetChanged(QObject*) override {}
    void DestSetChanged(QObject*) override {}
    void AfterRun() override {}
};

// The "Map Items" page of many-to-many: the source item, destination item and
// fields columns of the grid, each with its own controller, which the session
// object factory makes for the source and destination types.
class TNToNItemMapController : public TItemMapController {
    QUORLANE_CLASS(TNToNItemMapController)
public:
    // The convert type is kept, not owned.
    explicit TNToNItemMapController(const TConvertTypeOptions& options);
    ~TNToNItemMapController() override;
    void AfterConstruction() override;
    void SetOptions(TDataConvertModel* options) override;
    void InitUIForSubControllers() override;
    void SourceSetChanged(QObject* sender) override;
    void DestSetChanged(QObject* sender) override;
    void AfterRun() override;
    QStringList TakeResetNotes() override;
    TItemMapSourceColumnController& SourceColumnController() const { return *FSourceColumn; }

private:
    const TConvertTypeOptions* FTypeOptions;
    TItemMapUIPackage* FBundle = nullptr;
    std::unique_ptr<TItemMapSourceColumnController> FSourceColumn;
    std::unique_ptr<TItemMapDestColumnController> FDestColumn;
    std::unique_ptr<TItemMapFieldsConfigColumnController> FFieldsColumn;
};
