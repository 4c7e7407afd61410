#pragma once
#include <functional>

#include "framework/model/USourceOptions.h"

// Base of every file format's source options: the source file, or a URL that
// is downloaded into that file first.
class TFileSourceOptions : public TKeyedOptions<TFileSourceOptions, TSourceOptions, TKeyChain::BaseFirst> {
    QUORLANE_CLASS(TFileSourceOptions)
public:
    static const TOptionKeys<TFileSourceOptions>& KeyTable();
    QString FileName;
    QString SourceUrl;
    bool WithFileNameColumn = false;
    bool FileNameWithoutExt = false;

    void LoadFromFile(const QString& fileName, const QString& section) override;
    TDataReader* ApplyToReader() override;
    void DropStaleSelection() override {}
    void RefreshTableStruct() override;
    QString GetSourceText() const override;
    QString GetItemName() const override;
    void SetDataSource(const QString& text) override { SetFileName(text); }
    void SetSourceParam(const QString& name, const QString& value) override;
    QString GetSourceParam(const QString& name) const override;
    virtual QString GetFileName() const { return FileName; }
    // What a download of the source must give ("text", "JSON"): an HTML page
    // in its place fails the download. Empty: any body.
    virtual QString DownloadedData() const { return QString(); }
    virtual void SetFileName(const QString& text);

    // Replaces the file downloader and the window-mode test (tests); empty
    // functions restore TFileDownloader and the run-mode flag.
    using TDownloadFunc = std::function<void(const QString& url, const QString& fileName)>;
    static void SetDownloader(TDownloadFunc downloader);
    static void SetWindowModeQuery(std::function<bool()> query);

private:
    // Refuses a download that would replace a file the run keeps (the session,
    // its destination or log, the command line's log or workspace), naming it.
    void CheckDownloadTarget(const QString& sessionFile, const QString& section) const;
    void Download();
};
