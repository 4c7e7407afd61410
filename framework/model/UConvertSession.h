#pragma once
#include <QDateTime>
#include <memory>
#include <vector>

#include "framework/model/UConvertMiscOptions.h"
#include "framework/model/UConvertRowsSelectOptions.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UDestSetOptions.h"
#include "framework/model/UItemMapOptions.h"
#include "framework/model/USourceSetOptions.h"
#include "framework/model/UTaskSession.h"

struct TRunFile;

// What ConfigOne hands the convert item for the item that runs next.
struct TConvertItemSetup {
    bool IsMultiItem = false;
    TConvertTypeOptions* ConvertTypeOptions = nullptr;
    TSourceOptions* SourceOptions = nullptr;
    TDestOptions* DestOptions = nullptr;
    TConvertRowsSelectOptions* RowsSelectOptions = nullptr;
    TConvertMiscOptions* MiscOptions = nullptr;
};

// One saved conversion: six options objects in a fixed order (convert type,
// source set, destination set, item map, rows select, misc), which is also the
// order of their keys in the file.
//
// Two-phase: the factory's NewSession constructs it and calls
// AfterConstruction(), which asks the factory for the sets and the item map.
class TConvertSession : public TTaskSession {
    QUORLANE_CLASS(TConvertSession)
public:
    explicit TConvertSession(std::unique_ptr<TConvertTypeOptions> convertTypeOptions);
    ~TConvertSession() override;
    void AfterConstruction() override;

    // Saves through a temporary file renamed over the old one, which is kept
    // as "<name>.bak", under the file's lock (ESharingViolation when another
    // run holds it); raises "Cannot write session file <name>: <reason>"
    // with the file as it was when that fails.
    void SaveToFile(const QString& fileName) override;
    bool Equals(const TTaskSession& other) const override;
    void SaveModels(const QString& fileName) override;
    bool IsBlank() const override;
    std::unique_ptr<TTaskSession> NewSameSession() const override;
    QString GetItemDescription() const override;

    // Before a run, when nothing is written yet: refuses a destination that is
    // the session file, a log or workspace file of the run, the source file or
    // (folder to folder) the source folder, naming both; then keeps the files
    // the run writes (destination and its backup, bad-row files, logs,
    // session, workspace) out of a folder source's items. A source with an
    // address is downloaded here (a download into one of those files is
    // refused first); loading a session fetches nothing.
    void PrepareRun();
    // Why a run has no item, naming the folder and the filter of a folder source.
    QString NoItemText() const;
    // Points both sets at item n and fills ItemSetup for it.
    void ConfigOne(int n);
    int ItemCount() const;
    bool NeedConvert() const;
    void AfterConvertOne(int n);
    QString GetSourceItemName() const;
    QString GetDestItemName() const;
    void LogModels() const;

    const std::vector<std::unique_ptr<TDataConvertModel>>& Models() const { return FModels; }
    TConvertTypeOptions* ConvertTypeOptions() const { return FConvertTypeOptions; }
    TSourceSetOptions* SourceSetOptions() const { return FSourceSetOptions; }
    TDestSetOptions* DestSetOptions() const { return FDestSetOptions; }
    TItemMapOptions* ItemMapOptions() const { return FItemMapOptions; }
    TConvertRowsSelectOptions* RowsSelectOptions() const { return FRowsSelectOptions; }
    TConvertMiscOptions* MiscOptions() const { return FMiscOptions; }
    const TConvertItemSetup& ItemSetup() const { return FItemSetup; }
    // The convert item the executor runs (created by name when the engine has
    // registered it; null otherwise).
    TObject* ConvertItem() const { return FConvertItem.get(); }

protected:
    void LoadModels(const QString& fileName) override;

private:
    // The session file, the session's log file and the command line's run files.
    QList<TRunFile> RunFiles() const;
    // The one destination file of a one-to-one or many-to-one run, absolute,
    // its date macros expanded at the run's moment; empty for a folder
    // destination.
    QString DestFile() const;
    // Date macros of the destination names, expanded at the moment the run
    // started, so that every check and the writer see one name.
    QString Expanded(const QString& name) const;

    std::unique_ptr<TConvertTypeOptions> FPendingTypeOptions;  // until AfterConstruction
    std::vector<std::unique_ptr<TDataConvertModel>> FModels;
    TConvertTypeOptions* FConvertTypeOptions = nullptr;
    TSourceSetOptions* FSourceSetOptions = nullptr;
    TDestSetOptions* FDestSetOptions = nullptr;
    TItemMapOptions* FItemMapOptions = nullptr;
    TConvertRowsSelectOptions* FRowsSelectOptions = nullptr;
    TConvertMiscOptions* FMiscOptions = nullptr;
    TConvertItemSetup FItemSetup;
    std::unique_ptr<TObject> FConvertItem;
    QDateTime FRunMoment;
};
