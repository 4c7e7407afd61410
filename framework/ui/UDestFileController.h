#pragma once
#include <memory>

#include "framework/ui/UDataConvertController.h"
#include "framework/ui/UUIPackage.h"

class QComboBox;
class TDestFileOptions;
class TFileNameEdit;

// The destination file name (optional) and its encoding.
class TDestFileUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TDestFileUIPackage)
public:
    void Bind(QWidget* form) override;
    TFileNameEdit* edtDataFile = nullptr;
    QComboBox* cbbEncoding = nullptr;
};

// The destination file area: the file part and the format's export part.
class TFileDestUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TFileDestUIPackage)
public:
    explicit TFileDestUIPackage(const QString& destType = QString());
    ~TFileDestUIPackage() override;
    // Asks the session object factory for the export bundle of the type.
    void AfterConstruction() override;
    void Bind(QWidget* form) override;
    TDestFileUIPackage& DestFile() const { return *FDestFile; }
    TPartUIPackage* Export() const { return FExport.get(); }
    const QString& DestType() const { return FDestType; }

private:
    QString FDestType;
    std::unique_ptr<TDestFileUIPackage> FDestFile;
    std::unique_ptr<TPartUIPackage> FExport;
};

class TDestFileView : public TDataConvertView {
    QUORLANE_CLASS(TDestFileView)
public:
    explicit TDestFileView(TDestFileUIPackage& package);
    bool Validate() override;
    QString GetFileName() const;
    void SetFileName(const QString& name);
    QString GetEncoding() const;
    void SetEncoding(const QString& name);
    // folder of the current name (else the documents folder) + cleaned name + default extension.
    void ProposeFileName(const QString& name);
    void SetFileType(const QString& typeName);

private:
    TFileNameEdit* FFile;
    QComboBox* FEncoding;
};

class TDestFileController : public TDataConvertController {
    QUORLANE_CLASS(TDestFileController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoLoadSessionOptions() override;
    void DoSaveSessionOptions() override;
    // Proposes a name in the current folder, unless the edit holds a name the
    // user typed (anything but the last proposal or the loaded session's
    // name); overUserName proposes in any case.
    void ProposeFileName(const QString& name, bool overUserName = false);
    void SetFileType(const QString& typeName);
    TDestFileView* DestFileView() const { return FDestView; }
    TDestFileOptions* DestFileOptions() const { return FDestOptions; }

private:
    TDestFileOptions* FDestOptions = nullptr;
    TDestFileView* FDestView = nullptr;
    QString FProposedName;
};
