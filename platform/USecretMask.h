#pragma once
#include <QString>

// The one rule that keeps secrets out of what the program shows, logs and
// sends (messages, every log line, the error report, the run's recent
// session). In a text, every address loses the login that a transfer would
// send: the address is read by HttpClient::ReadAddress, the reading the
// transfer itself sends; and every item whose name looks secret
// (IsSecretName) keeps its name with "***" for its value: query items
// ("?token=..."), fragment items ("#access_token=...") and path parameters
// (";jsessionid=..."). Everything else stays as written.
// Words are separated by blanks and quotes. An address is a word, or the end
// of one, that begins with a scheme followed by a slash or a backslash
// ("http://", "http:///", "http:/", "http:\\"), or a word holding
// "user:password@" before any slash (an address without a scheme, perhaps
// after a "Key="). Where the parser cannot read an address, whatever could be
// a login (up to the last "@" before the path) is removed.
QString MaskSecrets(const QString& text);

// Whether an item of that name (percent-encoded or not) holds a secret: its
// name, in any case, contains "pass", "pwd", "token", "secret", "key",
// "auth", "sig", "credential", "session" or "sessid", or one of its words
// (runs of letters and digits; a capital after a small letter starts a new
// one: "userPw") is "pw", "jwt", "sid" or "otp".
bool IsSecretName(const QString& name);
