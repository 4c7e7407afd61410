/*
 * Builds a page that takes an address and a local file name and downloads the one into the other
 * on the calling thread. Editing the address rewrites the proposed file name, and both Save File
 * and Next go through CheckInput and Download. The downloader reports to a monitor that moves the
 * progress bar, and CanGoNext reads that same bar to decide whether the download is complete.
 * Window messages are handled during the transfer through the idle hook, so Stop can be clicked
 * while Download has not yet returned.
 */
#include "framework/ui/UOpenUrlDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "common/src/base/UException.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/UMakerServer.h"
#include "framework/core/UProgressMonitor.h"
#include "framework/core/USystemUtil.h"
#include "framework/engine/UFileDownloader.h"
#include "framework/ui/UUiServices.h"

namespace {

// Shows a download on the page's progress bar and labels, in bytes.
class TPageProgressMonitor : public TProgressMonitor {
    QUORLANE_CLASS(TPageProgressMonitor)
public:
    TPageProgressMonitor(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent)
        : FBar(bar), FMessage(message), FNotify(notify), FPercent(percent) {
        UnitName = QStringLiteral("bytes");
    }
    // A total of 0 or less becomes a maximum of 1, because QProgressBar shows a busy indicator for
    // the range 0 to 0. The value of 0 then lies below the maximum, which CanGoNext reads as not
    // complete.
    void SetTotal(int count) override {
        FBar->setRange(0, qMax(count, 1));
        FBar->setValue(0);
    }
    // The value is bounded first because QProgressBar ignores one outside its range; the text
    // still shows the count as it was reported.
    void Progress(int count) override {
        FBar->setValue(qBound(0, count, FBar->maximum()));
        Show(count);
    }
    // Fills the bar whatever the count is; a full bar is what CanGoNext accepts as a complete
    // download.
    void Finish(int count) override {
        FBar->setValue(FBar->maximum());
        Show(count);
    }
    // Returns the bar to the 0 of 100 that the page's constructor gives it, so an earlier full bar
    // no longer counts as a finished download.
    void Reset() override {
        FBar->setRange(0, 100);
        FBar->setValue(0);
        FMessage->clear();
        FNotify->clear();
        FPercent->clear();
    }
    void SetNotifyText(const QString& text) override { FNotify->setText(text); }
    void SetMessageText(const QString& text) override { FMessage->setText(text); }

private:
    // The product is taken in 64 bits, since a byte count above about 21 million times 100 does
    // not fit an int. With 1500000 of 6000000 bytes the label shows 25%.
    void Show(int count) {
        const int max = FBar->maximum();
        FPercent->setText(QString::number(max > 0 ? qint64(FBar->value()) * 100 / max : 0) + u'%');
        FNotify->setText(QString::number(count) + u' ' + UnitName);
    }
    QProgressBar* FBar;
    QLabel* FMessage;
    QLabel* FNotify;
    QLabel* FPercent;
};

}  // namespace

TOpenUrlDlg::TOpenUrlDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OpenUrlDlg"));
    auto* label3 = new QLabel(QStringLiteral("Url:"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    edtUrl = new QLineEdit(this);
    edtUrl->setObjectName(QStringLiteral("edtUrl"));
    auto* label1 = new QLabel(QStringLiteral("Save To: "), this);
    label1->setObjectName(QStringLiteral("Label1"));
    edtSaveToFileName = new QLineEdit(this);
    edtSaveToFileName->setObjectName(QStringLiteral("edtSaveToFileName"));
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    btnSaveFile = new QPushButton(QStringLiteral("Save File"), this);
    btnSaveFile->setObjectName(QStringLiteral("btnSaveFile"));
    btnStopSave = new QPushButton(QStringLiteral("Stop"), this);
    btnStopSave->setObjectName(QStringLiteral("btnStopSave"));
    btnStopSave->setToolTip(QStringLiteral("Stop Save"));
    btnStopSave->setEnabled(false);
    pgSaveFile = new QProgressBar(this);
    pgSaveFile->setObjectName(QStringLiteral("pgSaveFile"));
    pgSaveFile->setRange(0, 100);
    pgSaveFile->setValue(0);
    lblPercent = new QLabel(this);
    lblPercent->setObjectName(QStringLiteral("lblPercent"));
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblNotify = new QLabel(this);
    lblNotify->setObjectName(QStringLiteral("lblNotify"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(label3, 0, 0);
    grid->addWidget(edtUrl, 0, 1, 1, 3);
    grid->addWidget(label1, 1, 0);
    grid->addWidget(edtSaveToFileName, 1, 1, 1, 2);
    grid->addWidget(browse, 1, 3);
    grid->addWidget(btnSaveFile, 2, 1);
    grid->addWidget(btnStopSave, 2, 2);
    grid->addWidget(pgSaveFile, 3, 0, 1, 3);
    grid->addWidget(lblPercent, 3, 3);
    grid->addWidget(lblMessage, 4, 0, 1, 4);
    grid->addWidget(lblNotify, 5, 0, 1, 4);
    grid->setRowStretch(6, 1);

    // The monitor keeps plain pointers to the bar and labels, so these are created first. The
    // downloader is in turn given a plain pointer to the monitor; the header declares the monitor
    // before the downloader, so the monitor is destroyed after it.
    FProgressMonitor = std::make_unique<TPageProgressMonitor>(pgSaveFile, lblMessage, lblNotify, lblPercent);
    FDownloader = std::make_unique<TFileDownloader>();
    FDownloader->SetProgressMonitor(FProgressMonitor.get());
    // Stop arrives through the window's messages, handled between pieces.
    FDownloader->SetIdleHook([] {
        // The timer is static, so all pages of this class share it. Events are handled on the
        // first call and then at most once in 20 ms, which keeps the cost low when pieces arrive
        // quickly; restarting afterwards leaves the handlers' own time out of the interval.
        static QElapsedTimer last;
        if (!last.isValid() || last.elapsed() >= 20) {
            QCoreApplication::processEvents();
            last.restart();
        }
    });

    // The signal also fires when SetUrl changes the text, so a caller with a file name of its own
    // must set it after the address, and SourceType before it.
    connect(edtUrl, &QLineEdit::textChanged, this, [this] { edtUrlChange(); });
    connect(btnSaveFile, &QPushButton::clicked, this, [this] { btnSaveFileClick(); });
    connect(btnStopSave, &QPushButton::clicked, this, [this] { btnStopSaveClick(); });
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString name = UiServices().SaveFileName(this, QStringLiteral("Save To"), GetSaveToFile(), QString());
        // An empty name means that no file was chosen, and the present one stays.
        if (!name.isEmpty())
            SetSaveToFile(name);
    });
}

TOpenUrlDlg::~TOpenUrlDlg() {
    if (FDownloading)
        FDownloader->Stop();
}

QString TOpenUrlDlg::GetUrl() const { return edtUrl->text(); }
void TOpenUrlDlg::SetUrl(const QString& url) { edtUrl->setText(url); }
QString TOpenUrlDlg::GetSaveToFile() const { return edtSaveToFileName->text(); }
void TOpenUrlDlg::SetSaveToFile(const QString& fileName) { edtSaveToFileName->setText(fileName); }

// The query is cut off before the extension, so that a dot inside the query is not taken for the
// start of the extension. An address ending in "/sales.csv?v=1.2" gives "sales.csv" and then
// "sales".
QString TOpenUrlDlg::GetUrlFileName() const {
    QString name = ExtractUrlFileName(GetUrl());
    const qsizetype query = name.indexOf(u'?');
    if (query >= 0)
        name = name.left(query);
    if (name.isEmpty())
        name = QStringLiteral("a");
    return ExtractFileBaseName(name);
}

// Only the exact spelling "Excel" gives "xls"; a source type such as "CSV" gives "csv".
QString TOpenUrlDlg::GetFileExt() const {
    if (SourceType == QLatin1String("Excel"))
        return QStringLiteral("xls");
    return SourceType.toLower();
}

// Replaces whatever the field held, including a name chosen with the browse button.
// ProductFolder() has to end with a separator, as none is added here.
void TOpenUrlDlg::edtUrlChange() { SetSaveToFile(ProductFolder() + GetUrlFileName() + u'.' + GetFileExt()); }

void TOpenUrlDlg::Focus(QWidget* control) {
    if (control->isEnabled() && control->isVisible())
        control->setFocus();
}

// Tests the trimmed texts because Download uses them trimmed; a field of blanks counts as empty.
// The first missing field is reported and focused, and the second is not looked at.
bool TOpenUrlDlg::CheckInput() {
    if (GetUrl().trimmed().isEmpty()) {
        UiServices().ShowMessage(this, TUiServices::TMessageKind::Warning, QStringLiteral("Please enter URL."));
        Focus(edtUrl);
        return false;
    }
    if (GetSaveToFile().trimmed().isEmpty()) {
        UiServices().ShowMessage(this, TUiServices::TMessageKind::Warning,
                                 QStringLiteral("Please enter \"Save To\" filename."));
        Focus(edtSaveToFileName);
        return false;
    }
    return true;
}

void TOpenUrlDlg::Download() {
    btnSaveFile->setEnabled(false);
    btnStopSave->setEnabled(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FDownloading = true;
    // The destructor undoes the busy state on every way out, including an exception from the
    // downloader. Override cursors form a stack, so the one set above needs exactly one restore.
    struct TRestore {
        TOpenUrlDlg* Page;
        ~TRestore() {
            Page->FDownloading = false;
            Page->btnSaveFile->setEnabled(true);
            Page->btnStopSave->setEnabled(false);
            QApplication::restoreOverrideCursor();
        }
    } restore{this};
    // Set again before each download because SourceType is a public field and may have changed
    // since the last one.
    FDownloader->SetExpectedData(TFileDownloader::DataOfSourceType(SourceType));
    FDownloader->Download(GetUrl().trimmed(), GetSaveToFile().trimmed());
}

void TOpenUrlDlg::btnSaveFileClick() {
    // Events are handled while a download runs, so this can be called again before the first call
    // has returned.
    if (FDownloading)
        return;
    if (CheckInput())
        Download();
}

void TOpenUrlDlg::btnStopSaveClick() { FDownloader->Stop(); }

bool TOpenUrlDlg::CanGoNext() {
    if (!CheckInput())
        return false;
    // Next fetches the file unless Save File has just done so.
    if (pgSaveFile->value() < pgSaveFile->maximum() || !QFileInfo(GetSaveToFile().trimmed()).isFile())
        Download();
    // Download returns no result, so the bar is read again to learn whether the transfer reached
    // its end.
    if (pgSaveFile->value() < pgSaveFile->maximum()) {
        UiServices().ShowMessage(this, TUiServices::TMessageKind::Warning,
                                 QStringLiteral("Download not complete, please try again."));
        Focus(edtSaveToFileName);
        return false;
    }
    return true;
}
