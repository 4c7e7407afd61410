#pragma once
#include <QString>
#include <memory>

#include "framework/ui/UUIPackage.h"

class QTableWidget;

// A source bundle that adds a data grid ("grdData", optional) to a format's
// own source page. The format's bundle is the one registered under the type
// name it is given (the source type followed by "_Origin").
class TShowDataSourceUIPackage : public TSourceUIPackage {
    QUORLANE_CLASS(TShowDataSourceUIPackage)
public:
    explicit TShowDataSourceUIPackage(const QString& typeName);
    ~TShowDataSourceUIPackage() override;
    // Makes the format's bundle.
    void AfterConstruction() override;
    void Bind(QWidget* form) override;

    const QString& TypeName() const { return FTypeName; }
    TSourceUIPackage* FormatPackage() const { return FFormat.get(); }
    QTableWidget* grdData = nullptr;

private:
    QString FTypeName;
    std::unique_ptr<TSourceUIPackage> FFormat;
};
