#pragma once
// The error manager seen from layers whose own names clash with the package's
// utilities: created, fed and listened to without its class declaration.
#include <QString>

#include <functional>
#include <memory>

class TXLSErrorManager;

struct TXLSErrorManagerDeleter {
    void operator()(TXLSErrorManager* manager) const;
};
using TXLSErrorManagerPtr = std::unique_ptr<TXLSErrorManager, TXLSErrorManagerDeleter>;

TXLSErrorManagerPtr NewXLSErrorManager();
void XLSErrorManagerWarning(TXLSErrorManager& manager, const QString& argument, int code);
void XLSErrorManagerError(TXLSErrorManager& manager, const QString& argument, int code);
// The same with the manager a workbook may lack: without one the error raises.
void XLSErrorManagerError(TXLSErrorManager* manager, const QString& argument, int code);
// Every message that passes the manager's filter, with its code and its text
// ("W2005: ..."). With errors, errors go to the listener too and no longer
// raise; without, they stay out of the manager's filter and raise.
void SetXLSErrorListener(TXLSErrorManager& manager,
                         std::function<void(int code, bool warning, const QString& text)> listener, bool errors = true);
