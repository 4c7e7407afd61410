#pragma once
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TFileDownloader;
class TProgressMonitor;

// The first page of a conversion whose source is an address: the address, the
// local file it is saved to, "Save File" with progress and "Stop". The wizard
// goes on only when the file is there and the download on this page is complete.
class TOpenUrlDlg : public QWidget {
public:
    explicit TOpenUrlDlg(QWidget* parent = nullptr);
    ~TOpenUrlDlg() override;

    // The source type name; decides the proposed file's extension.
    QString SourceType;

    QString GetUrl() const;
    void SetUrl(const QString& url);
    QString GetSaveToFile() const;
    void SetSaveToFile(const QString& fileName);

    // The address's last path segment without query, folder and extension; "a" when empty.
    QString GetUrlFileName() const;
    // "xls" for Excel, else the source type in lower case.
    QString GetFileExt() const;
    // Every change of the address proposes the file in the product folder.
    void edtUrlChange();
    bool CheckInput();
    // Downloads the address into the file; a failure raises after the buttons are restored.
    void Download();
    void btnSaveFileClick();
    void btnStopSaveClick();
    bool CanGoNext();
    bool IsDownloading() const { return FDownloading; }
    TFileDownloader* Downloader() const { return FDownloader.get(); }

    QLineEdit* edtUrl = nullptr;
    QLineEdit* edtSaveToFileName = nullptr;
    QPushButton* btnSaveFile = nullptr;
    QPushButton* btnStopSave = nullptr;
    QProgressBar* pgSaveFile = nullptr;
    QLabel* lblPercent = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblNotify = nullptr;

private:
    void Focus(QWidget* control);
    std::unique_ptr<TProgressMonitor> FProgressMonitor;
    std::unique_ptr<TFileDownloader> FDownloader;
    bool FDownloading = false;
};
