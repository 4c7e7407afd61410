#pragma once
// What the workbook part says about the whole workbook: file version and
// sharing, properties, protection, views, the sheet list, defined names,
// calculation properties and the smaller records beside them.
#include "spreadsheet/model/Xc12ClassFactory.h"
#include "spreadsheet/model/Xc12KeptContent.h"
#include "spreadsheet/package/XLSUtils5.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/package/xpgPSimpleDOM.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

struct TXc12FileVersion {
    QString AppName = QStringLiteral("xl"), LastEdited = QStringLiteral("4"), LowestEdited = QStringLiteral("4"),
            RupBuild = QStringLiteral("5246"), CodeName;
    // Each setter keeps the default when the file gives no value.
    void SetAppName(const QString& v) {
        if (!v.isEmpty())
            AppName = v;
    }
    void SetLastEdited(const QString& v) {
        if (!v.isEmpty())
            LastEdited = v;
    }
    void SetLowestEdited(const QString& v) {
        if (!v.isEmpty())
            LowestEdited = v;
    }
    void SetRupBuild(const QString& v) {
        if (!v.isEmpty())
            RupBuild = v;
    }
    void SetCodeName(const QString& v) {
        if (!v.isEmpty())
            CodeName = v;
    }
};

struct TXc12FileSharing {
    bool ReadOnlyRecommended = false;
    QString UserName;
    uint32_t ReservationPassword = 0;
};

struct TXc12WorkbookPr {
    bool Date1904 = false;
    uint8_t ShowObjects = 0;
    bool ShowBorderUnselectedTables = true, FilterPrivacy = false, PromptedSolutions = false, ShowInkAnnotation = true,
         BackupFile = false, SaveExternalLinkValues = true;
    uint8_t UpdateLinks = 0;
    QString CodeName;
    bool HidePivotFieldList = false, ShowPivotChartFilter = false, AllowRefreshQuery = false, PublishItems = false,
         CheckCompatibility = false, AutoCompressPictures = true, RefreshAllConnections = false;
    int DefaultThemeVersion = 124226;
    // Back to the defaults; the date system and showObjects belong to the file
    // and are reset only for a new workbook.
    void Reset(bool keepDateSystem);
};

struct TXc12WorkbookProtection {
    uint32_t WorkbookPassword = 0, RevisionsPassword = 0;
    bool LockStructure = false, LockWindows = false, LockRevision = false;
};

struct TXc12BookView {
    uint8_t Visibility = 0;
    bool Minimized = false, ShowHorizontalScroll = true, ShowVerticalScroll = true, ShowSheetTabs = true;
    int XWindow = 0, YWindow = 0, WindowWidth = 0, WindowHeight = 0, TabRatio = 600, FirstSheet = 0, ActiveTab = 0;
    bool AutoFilterDateGrouping = true;
};

struct TXc12Sheet {
    QString Name;
    int SheetId = -1;
    uint8_t State = 0;
    QString RelId;
};

struct TXc12CalcPr {
    int CalcId = 125725;
    uint8_t CalcMode = 1;
    bool FullCalcOnLoad = false;
    uint8_t RefMode = 0;
    bool Iterate = false;
    int IterateCount = 100;
    double IterateDelta = 0.001;
    bool FullPrecision = true, CalcCompleted = true, CalcOnSave = true, ConcurrentCalc = true;
    int ConcurrentManualCount = 0;
    bool ForceFullCalc = false;
};

struct TXc12SmartTagPr {
    bool Embed = false;
    uint8_t Show = 0;
};

struct TXc12SmartTagType {
    QString NamespaceUri, Name, Url;
};

struct TXc12WebPublishing {
    bool Css = true, Thicket = true, LongFileNames = true, Vml = false, AllowPng = false;
    uint8_t TargetScreenSize = 3;
    int Dpi = 96, CodePage = 0;
};

struct TXc12FileRecoveryPr {
    bool AutoRecover = true, CrashSave = false, DataExtractLoad = false, RepairLoad = false;
};

struct TXc12WebPublishObject {
    int Id = 0;
    QString DivId, SourceObject, DestinationFile, Title;
    bool AutoRepublish = false;
};

struct TXc12CustomWorkbookView {
    QString Name, Guid;
    bool AutoUpdate = false;
    int MergeInterval = 0;
    bool ChangesSavedWin = false, OnlySync = false, PersonalView = false, IncludePrintSettings = true,
         IncludeHiddenRowCol = true, Maximized = false, Minimized = false, ShowHorizontalScroll = true,
         ShowVerticalScroll = true, ShowSheetTabs = true;
    int XWindow = 0, YWindow = 0, WindowWidth = 0, WindowHeight = 0, TabRatio = 600, ActiveSheetId = 0;
    bool ShowFormulaBar = true, ShowStatusbar = true;
    uint8_t ShowComments = 1;  // commIndicator
    uint8_t ShowObjects = 0;   // all
};

class TXLSPivotCacheDefinitions;

// A pivot cache of the workbook: its id and the relationship of its definition part.
struct TXc12PivotCache {
    uint32_t CacheId = 0;
    QString RelId;
};

// Owning list of plain records.
template <class T>
class TXc12RecordList {
public:
    T* Add() {
        FItems.push_back(std::make_unique<T>());
        return FItems.back().get();
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    T* GetItems(int index) const {
        if (index < 0 || index >= Count())
            RaiseXc12(QStringLiteral("Index out of range"));
        return FItems[static_cast<size_t>(index)].get();
    }
    void Delete(int index) {
        GetItems(index);
        FItems.erase(FItems.begin() + index);
    }
    T* Insert(int index) {
        if (index < 0 || index > Count())
            RaiseXc12(QStringLiteral("Index out of range"));
        return FItems.insert(FItems.begin() + index, std::make_unique<T>())->get();
    }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<T>> FItems;
};

class TXc12BookViews : public TXc12RecordList<TXc12BookView> {
public:
    TXc12BookView* Reset(bool withDefault) {
        Clear();
        return withDefault ? Add() : nullptr;
    }
};

class TXc12Sheets : public TXc12RecordList<TXc12Sheet> {};
class TXc12CustomWorkbookViews : public TXc12RecordList<TXc12CustomWorkbookView> {};
class TXc12SmartTagTypes : public TXc12RecordList<TXc12SmartTagType> {};
class TXc12FileRecoveryPrs : public TXc12RecordList<TXc12FileRecoveryPr> {};
class TXc12WebPublishObjects : public TXc12RecordList<TXc12WebPublishObject> {};
class TXc12PivotCaches : public TXc12RecordList<TXc12PivotCache> {};

struct TXc12FunctionGroups {
    QStringList Names;
    int BuiltInGroupCount = 16;
    void Add(const QString& name) { Names << name; }
    int GetCount() const { return static_cast<int>(Names.size()); }
    const QString& GetItems(int index) const { return Names.at(index); }
};

class TXc12DataWorksheet;

enum TXc12BuiltInName : uint8_t {
    bnConsolidateArea,
    bnExtract,
    bnDatabase,
    bnCriteria,
    bnPrintArea,
    bnPrintTitles,
    bnSheetTitle,
    bnFilterDatabase,
    bnNone
};
QString Xc12BuiltInNameText(int kind);

class TXc12DefinedName {
public:
    virtual ~TXc12DefinedName() = default;
    virtual QString GetContent() const { return FContent; }
    void SetContent(const QString& text) { FContent = text; }
    void SetName(const QString& text);
    // The text as it stands, also for an ordinary name that starts "_xlnm.".
    void SetNameText(const QString& text) {
        FName = text;
        BuiltIn = bnNone;
    }
    QString GetName() const { return FName; }
    void Clear();

    QString Comment, CustomMenu, Description, Help, StatusBar;
    int LocalSheetId = -1;
    bool Hidden = false, Function = false, VbProcedure = false, Xlm = false;
    int FunctionGroupId = 0;
    QString ShortcutKey;
    bool PublishToServer = false, WorkbookParameter = false;
    uint8_t BuiltIn = bnNone;
    QByteArray Compiled;
    bool Free = false;

private:
    QString FName;
    QString FContent;
};

class TXc12DefinedNames {
public:
    explicit TXc12DefinedNames(TXc12ClassFactory* factory = nullptr) : FFactory(factory) {}
    virtual ~TXc12DefinedNames() = default;
    void SetFactory(TXc12ClassFactory* factory) { FFactory = factory; }

    TXc12DefinedName* Add(const QString& name, int localSheetId);
    TXc12DefinedName* AddBuiltIn(int kind, int localSheetId);
    int FindLocal(const QString& name, int sheet) const;
    int Find(const QString& name, int sheet);
    // The position of the sheet's built-in name of that kind, -1 when none.
    int FindBuiltIn(int kind, int sheet) const;
    // The sheet's hidden _FilterDatabase name, made when the sheet has none,
    // set to the filter's area as an absolute reference on the sheet.
    TXc12DefinedName* SetFilterDatabase(const TXc12DataWorksheet& sheet, const TXLSCellArea& area);
    int Count() const { return static_cast<int>(FItems.size()); }
    TXc12DefinedName* GetItems(int index) const;
    // Frees the position for the next name; the positions of the others stay,
    // as held formulas refer to names by position.
    void Delete(int index);
    void Clear();

private:
    TXc12DefinedName* TakePosition();
    TXc12ClassFactory* FFactory;
    std::vector<std::unique_ptr<TXc12DefinedName>> FItems;
    QHash<QString, int> FIndex;
    bool FIndexBuilt = false;
};

// Base of the model parts that the class factory binds.
class TXc12Data {
public:
    explicit TXc12Data(TXc12ClassFactory& factory) : FFactory(factory) {}
    virtual ~TXc12Data() = default;
    TXc12Data(const TXc12Data&) = delete;
    TXc12Data& operator=(const TXc12Data&) = delete;
    TXc12ClassFactory& ClassFactory() const { return FFactory; }

protected:
    TXc12ClassFactory& FFactory;
};

class TXc12DataWorkbook : public TXc12Data {
public:
    explicit TXc12DataWorkbook(TXc12ClassFactory& factory);
    ~TXc12DataWorkbook() override;
    // Empties the model for the next file; a new workbook also resets the date system.
    void Clear(bool newWorkbook = false);

    TXc12FileVersion FileVersion;
    TXc12FileSharing FileSharing;
    TXc12WorkbookPr WorkbookPr;
    TXc12WorkbookProtection WorkbookProtection;
    TXc12BookViews BookViews;
    TXc12Sheets Sheets;
    TXc12FunctionGroups FunctionGroups;
    TXc12DefinedNames& DefinedNames() { return *FDefinedNames; }
    TXc12CalcPr CalcPr;
    TXLSCellArea OleSize;
    TXc12CustomWorkbookViews CustomWorkbookViews;
    TXc12PivotCaches PivotCaches;
    TXc12SmartTagPr SmartTagPr;
    TXc12SmartTagTypes SmartTagTypes;
    TXc12WebPublishing WebPublishing;
    TXc12FileRecoveryPrs FileRecoveryPrs;
    TXc12WebPublishObjects WebPublishObjects;
    // The caches' definitions and records, found by the caches' ids; none
    // before a read that found some.
    std::shared_ptr<TXLSPivotCacheDefinitions> PivotCacheDefinitions;
    // The connections part, kept whole between reading and writing; written when not empty.
    TXpgSimpleDOM Connections;
    // The workbook's elements and parts no reader consumed, written back with it.
    std::shared_ptr<TXc12KeptContent> Kept;
    QString UserName;

private:
    std::unique_ptr<TXc12DefinedNames> FDefinedNames;
};
