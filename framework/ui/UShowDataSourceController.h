#pragma once
#include <QString>
#include <memory>

#include "framework/ui/USourceController.h"

class TSourceDataGridMapper;

// A format's own source controller with a grid of the source's sample
// records, refreshed whenever the format's page changes. The format's
// controller is the one registered under the type name it is given (the
// source type followed by "_Origin").
class TShowDataSourceController : public TSourceController {
    QUORLANE_CLASS(TShowDataSourceController)
public:
    explicit TShowDataSourceController(const QString& typeName);
    ~TShowDataSourceController() override;
    // Makes the format's controller and the grid mapper.
    void AfterConstruction() override;
    void SetOptions(TDataConvertModel* options) override;
    void InitUIForSubControllers() override;
    void SetSourceFile(const QString& fileName) override;
    void FormatChanged(QObject* sender);

    const QString& TypeName() const { return FTypeName; }
    TSourceController* FormatController() const { return FFormat.get(); }
    TSourceDataGridMapper& Mapper() const { return *FMapper; }

private:
    QString FTypeName;
    std::unique_ptr<TSourceController> FFormat;
    std::unique_ptr<TSourceDataGridMapper> FMapper;
};
