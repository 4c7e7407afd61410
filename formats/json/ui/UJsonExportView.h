#pragma once
#include <QString>

#include "framework/ui/UDataConvertView.h"

class TJsonExportUIPackage;

// The JSON settings of a destination page; the array name edit shows only for
// the layout that names its array.
class TJsonExportView : public TDataConvertView {
    QUORLANE_CLASS(TJsonExportView)
public:
    explicit TJsonExportView(TJsonExportUIPackage& package);

    bool Validate() override;
    QString GetJsonFormat() const;
    // An unknown layout leaves the choice as it is.
    void SelectJsonFormat(const QString& format);
    QString GetArrayName() const;
    void SetArrayName(const QString& name);

    // The layout changed: the array name edit follows, then the change notice.
    void FormatChanged(QObject* sender);

private:
    void ShowArrayName();
    TJsonExportUIPackage& FPackage;
};
