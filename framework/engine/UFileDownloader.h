#pragma once
#include <QString>
#include <atomic>
#include <functional>

#include "common/src/base/UObject.h"

class TProgressMonitor;

// Fetches an http or https URL into a local file. Redirects are followed (http
// and https only, at most MaxRedirects); certificates and host names are
// checked; TLS 1.2 or later. The body streams into a temporary file beside the
// target, which replaces the target only when the whole transfer succeeded;
// the file replaced is kept as "<target>.bak". A body in a content encoding
// (gzip, deflate, br) is saved decoded; one whose compressed stream does not
// end fails. A server that sends nothing for StallTimeout seconds (60 by
// default) fails the download; Stop ends it meanwhile. A part of the file
// (206 Partial Content, never asked for), an answer without a body (204 No
// Content) or an HTML page in its place (a login or error page answered with
// 200, told by its first bytes) fails too. A signal that stops the run
// (StopSignals) ends the transfer as Stop does. The charset the answer declares
// is kept for the text readers of the file.
// Progress goes to the monitor; after each piece the idle hook runs (the
// window processes its messages there, which is how Stop arrives).
class TFileDownloader : public TObject {
    QUORLANE_CLASS(TFileDownloader)
public:
    TFileDownloader();
    ~TFileDownloader() override;

    void SetProgressMonitor(TProgressMonitor* monitor) { FMonitor = monitor; }
    void SetIdleHook(std::function<void()> hook) { FIdleHook = std::move(hook); }
    void SetTimeouts(int connectSeconds, int totalSeconds);
    void SetMaxRedirects(int count) { FMaxRedirects = count; }
    void SetStallTimeout(int seconds) { FStallTimeout = seconds; }
    // What the source reads ("text", "JSON"), named when an HTML page is refused.
    void SetExpectedData(const QString& kind) { FExpectedData = kind; }
    // The kind of data a source type reads: "text" for Txt, Csv and Tsv,
    // "JSON", "XML", "RDF", "INI", "workbook" (Excel); empty for the others.
    static QString DataOfSourceType(const QString& sourceType);
    // Whether a body that begins with these bytes is an HTML page: after a
    // byte-order mark, blanks, an XML declaration and comments, its first tag
    // is "<!DOCTYPE html", "<html", "<head" or "<body" (in any case). The
    // Content-Type says nothing here: data is often served as text/html.
    static bool IsHtmlPage(const QByteArray& head);
    static constexpr qsizetype kHeadSize = 4096;  // the bytes IsHtmlPage is given at most
    // The charset parameter of a Content-Type, unquoted; empty when none.
    static QString CharsetOf(const QString& contentType);

    // Raises "Cannot download <address>: " and the failure's own reason (the
    // address without user name or password), or "Download Stopped." after
    // Stop; the target is then left as it was.
    void Download(const QString& url, const QString& targetFile);
    // Ends the transfer at the next piece; the monitor shows "Download Stopped." at once.
    void Stop();

    qint64 ContentLength() const { return FContentLength; }
    bool Stopped() const { return FStopped; }
    static QString UserAgent();

private:
    void TransferStarted(qint64 contentLength, bool lengthUnknown);
    void Received(qint64 bytesSoFar);
    void Idle();
    int MonitorCount(qint64 bytes) const;

    TProgressMonitor* FMonitor = nullptr;  // not owned
    std::function<void()> FIdleHook;
    int FConnectTimeout = 30;
    int FTotalTimeout = 3600;
    int FMaxRedirects = 10;
    int FStallTimeout = 60;
    QString FExpectedData;
    qint64 FContentLength = -1;
    bool FSizeKnown = false;
    qint64 FScale = 1;
    int FFakeProgress = 0;
    std::atomic<bool> FStopped{false};
};
