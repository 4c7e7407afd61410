#pragma once
#include <functional>

#include "framework/core/URunFiles.h"
#include "framework/model/USourceOptions.h"

// Base of every file format's source options: the source file, or a URL that
// a run downloads into that file first. Loading a session only reads it.
class TFileSourceOptions : public TKeyedOptions<TFileSourceOptions, TSourceOptions, TKeyChain::BaseFirst> {
    QUORLANE_CLASS(TFileSourceOptions)
public:
    static const TOptionKeys<TFileSourceOptions>& KeyTable();
    QString FileName;
    QString SourceUrl;
    bool WithFileNameColumn = false;
    bool FileNameWithoutExt = false;

    // Before a run, when the run downloads the source (AwaitsDownload):
    // refuses a download into one of the files the run keeps, naming it and
    // the session file (when saved).
    void CheckDownloadTarget(const QString& sessionFile, const QList<TRunFile>& kept) const;
    // Before a run, once the session's values are checked: downloads SourceUrl
    // into the source file when the run awaits it.
    void DownloadForRun();
    // At every run that has an address, in the window as on the command line.
    bool AwaitsDownload() const override;
    TDataReader* ApplyToReader() override;
    void DropStaleSelection() override {}
    void RefreshTableStruct() override;
    QString GetSourceText() const override;
    QString GetItemName() const override;
    void SetDataSource(const QString& text) override { SetFileName(text); }
    void SetSourceParam(const QString& name, const QString& value) override;
    QString GetSourceParam(const QString& name) const override;
    virtual QString GetFileName() const { return FileName; }
    // What a download of the source must give ("text", "JSON"), named when an
    // HTML page answered in its place fails the download.
    virtual QString DownloadedData() const { return QString(); }
    // Raises for a value of the source's own that fails every run (a name the
    // reader does not know), naming the key, the value and the session file:
    // a run checks it before it downloads the file.
    virtual void CheckValuesBeforeDownload(const QString& sessionFile) const { Q_UNUSED(sessionFile); }
    virtual void SetFileName(const QString& text);

    // Replaces the file downloader (tests); an empty function restores TFileDownloader.
    using TDownloadFunc = std::function<void(const QString& url, const QString& fileName)>;
    static void SetDownloader(TDownloadFunc downloader);

private:
    void Download();
};
