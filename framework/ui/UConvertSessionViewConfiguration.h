#pragma once
#include <memory>
#include <vector>

#include "common/src/base/UObject.h"

class QObject;
class TConvertMiscController;
class TConvertRowsSelectController;
class TConvertSession;
class TConvertSessionExecuteController;
class TConvertSessionFormMapper;
class TConvertSessionSaveLoadAgent;
class TConvertUIPackage;
class TDataConvertController;
class TDestSetController;
class TFieldMapController;
class TItemMapController;
class TPreviewController;
class TSessionManager;
class TSourceSetController;

// One session shown through the eight page areas: makes the controllers, hands
// them their options and bundles, and passes changes between them.
class TConvertSessionViewConfiguration : public TObject {
    QUORLANE_CLASS(TConvertSessionViewConfiguration)
public:
    // The bundle is bound to its pages before this is made.
    TConvertSessionViewConfiguration(TConvertSession* session, TConvertUIPackage* package);
    ~TConvertSessionViewConfiguration() override;

    // Loads the file, and the pages from it unless they wait for the source.
    void LoadSession(const QString& fileName, bool pages = true);
    // The source file is there anew (downloaded): the pages that show the
    // session go into it, the source is read again from the file (named
    // anew when fileName is another file), and every page shows the session
    // over the file's columns, so that a server whose columns changed gives
    // the new ones.
    void SourceFetched(const QString& fileName);
    bool PagesHoldSession() const;
    void LoadFromSession();
    void SaveToSession();
    bool Save();
    bool CloseQuery();
    bool Run();
    void Stop();
    // True while Run goes; a window closing then asks Stop and stays until Run returns.
    bool IsRunning() const;
    void ViewOutput();
    bool ValidateAll();
    void SetSessionManager(TSessionManager* manager);

    void SourceSetChanged(QObject* sender);
    void DestSetChanged(QObject* sender);
    void FieldMapChanged(QObject* sender);

    TSourceSetController* SourceSetController() const { return FSourceSet; }
    TDestSetController* DestSetController() const { return FDestSet; }
    TItemMapController* ItemMapController() const { return FItemMap; }
    TFieldMapController* FieldMapController() const { return FFieldMap; }
    TPreviewController* PreviewController() const { return FPreview; }
    TConvertRowsSelectController* RowsSelectController() const { return FRowsSelect; }
    TConvertSessionExecuteController* ExecuteController() const { return FExecute; }
    TConvertMiscController* MiscController() const { return FMisc; }
    TConvertSessionFormMapper& FormMapper() const { return *FMapper; }

private:
    TConvertSession* FSession;
    TConvertUIPackage* FPackage;
    std::unique_ptr<TConvertSessionFormMapper> FMapper;
    std::unique_ptr<TConvertSessionSaveLoadAgent> FAgent;
    std::vector<std::unique_ptr<TDataConvertController>> FControllers;
    TSourceSetController* FSourceSet = nullptr;
    TDestSetController* FDestSet = nullptr;
    TItemMapController* FItemMap = nullptr;
    TFieldMapController* FFieldMap = nullptr;
    TPreviewController* FPreview = nullptr;
    TConvertRowsSelectController* FRowsSelect = nullptr;
    TConvertSessionExecuteController* FExecute = nullptr;
    TConvertMiscController* FMisc = nullptr;
};
