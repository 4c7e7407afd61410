#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

// The one general exception class of the program. It carries the English
// message that names the place of the failure; callers that add context catch
// it and raise a new one with the longer message.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Silent abort: ends an operation without a message (the second application object).
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};
