#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "common/src/base/UObject.h"
#include "framework/model/USessionFileSetting.h"

// Storage of a recent-file list; the default one is the settings store.
class TRecentListStore {
public:
    virtual ~TRecentListStore() = default;
    virtual QStringList Load(const QString& key) = 0;
    virtual void Save(const QString& key, const QStringList& names) = 0;
};

// Most-recently-used list of session files: at most Capacity names, the
// newest first; a name added again moves to the front.
class TRecentList {
public:
    static constexpr int Capacity = 10;

    void SetKey(const QString& key) { FKey = key; }
    const QString& Key() const { return FKey; }
    void Add(const QString& fileName);
    QStringList Items() const;

    // The store that every recent list uses; tests put an in-memory one here.
    // Null restores the settings store.
    static void SetStore(std::shared_ptr<TRecentListStore> store);
    static TRecentListStore& Store();

private:
    QString FKey;
};

// Base of a saved session: the kind's file setting, the file name and the
// recent-session list.
class TTaskSession : public TObject {
    QUORLANE_CLASS(TTaskSession)
public:
    TTaskSession() = default;

    // Sets the recent list's key and copies Filter, DefaultExt and Section.
    void ApplyFileSetting(const TSessionFileSetting& setting);

    // Takes the name and records it in the recent list; a subclass writes the
    // file (an existing one kept as "<name>.bak") before it calls this.
    virtual void SaveToFile(const QString& fileName);
    virtual void LoadFromFile(const QString& fileName);
    virtual bool Equals(const TTaskSession& other) const = 0;
    virtual void SaveModels(const QString& fileName) = 0;
    virtual bool IsBlank() const = 0;
    virtual std::unique_ptr<TTaskSession> NewSameSession() const = 0;
    virtual QString GetItemDescription() const = 0;

    // True when never saved or when the file no longer holds this session's
    // settings. Reads the file without side effects: no recent-list change and
    // no download.
    bool IsModified() const;
    QString GetDescription() const;

    const QString& FileName() const { return FFileName; }
    const QString& Filter() const { return FFilter; }
    const QString& DefaultExt() const { return FDefaultExt; }
    const QString& Section() const { return FSection; }
    TRecentList& RecentList() { return FRecentList; }

protected:
    // Reads every model from the file; LoadFromFile runs it after its own
    // bookkeeping, IsModified runs it on a fresh session without side effects.
    virtual void LoadModels(const QString& fileName) = 0;
    QString FSection;
    QString FFileName;

private:
    TRecentList FRecentList;
    QString FFilter;
    QString FDefaultExt;
};

// While it lives, the current folder is the folder of a session file: the
// folder that every relative path of the session (source and destination
// files and folders, selected files, bad-row file, log) is taken from. The
// command line runs a session in it, and the window opens, shows, runs and
// saves one in it. The folder it replaced is the current one again after.
class TSessionFolder {
public:
    explicit TSessionFolder(const QString& sessionFile);
    ~TSessionFolder();
    TSessionFolder(const TSessionFolder&) = delete;
    TSessionFolder& operator=(const TSessionFolder&) = delete;

    // The session now lives in this file (saved under another name): its
    // folder becomes the current one.
    void MoveTo(const QString& sessionFile);
    // The folder of the session file, absolute.
    static QString Of(const QString& sessionFile);

private:
    QString FSaved;
};

// Helpers over type names: a type followed by "Set" names a set of files.
bool IsSetType(const QString& typeName);
QString SetBaseType(const QString& typeName);
QString SetItemsName(const QString& typeName);
