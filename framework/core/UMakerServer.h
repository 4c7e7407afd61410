#pragma once
#include <QString>
#include <functional>

#include "platform/UHttpClient.h"

// The maker's web server: its address is the setting "MakerHost" under the
// product key ("host", "host:port" or an https address; empty: nothing is ever
// sent). "CaFile" names certificate authorities to trust instead of the
// system's. Only https is spoken, with certificate and host checks.
namespace MakerServer {

QString ProductKey();  // "Software\Velmorra\Quorlane"
QString Host();
QString CaFile();
// "https://<host>/<path>"; empty when no host is set. Raises for a host given
// with another scheme than https.
QString Url(const QString& path);
// A request with the server's safety settings and short time-outs.
HttpClient::TRequest NewRequest(const QString& url);

// A GET of the address: the body as UTF-8 when the status is 200, the empty
// text for any other status. A failed transfer raises its reason. isStopped,
// when given, ends the transfer early (the program is closing).
QString HttpGetText(const QString& url, std::function<bool()> isStopped = {});

}  // namespace MakerServer

// The part of an address after its last "/" (the whole text without one).
QString ExtractUrlFileName(const QString& url);
