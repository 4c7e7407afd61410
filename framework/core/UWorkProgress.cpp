/*
 * Keeps one process-wide progress handler, which SetHandler and TScope replace and Report calls.
 */
#include "framework/core/UWorkProgress.h"

namespace {
TWorkProgress::THandler& Handler() {
    static TWorkProgress::THandler handler;
    return handler;
}
}  // namespace

void TWorkProgress::SetHandler(THandler handler) { Handler() = std::move(handler); }

void TWorkProgress::Report(const QString& step, double done) {
    if (const THandler& handler = Handler())
        handler(step, done);
}

TWorkProgress::TScope::TScope(THandler handler) : FPrevious(std::move(Handler())) { Handler() = std::move(handler); }

// Nested scopes must end in the reverse order of their creation, or an outdated handler comes
// back.
TWorkProgress::TScope::~TScope() { Handler() = std::move(FPrevious); }
