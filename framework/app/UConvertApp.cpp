/*
 * Creates and releases the objects a conversion needs, around the one application instance. The
 * constructor claims the instance slot, AfterConstruction fills the object with the session
 * factory, the database objects and the helpers that are registered, and the destructor lets go of
 * them again.
 */
#include "framework/app/UConvertApp.h"

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "framework/core/URttiUtil.h"

TConvertApp::TConvertApp() {
    if (CurrentInstance())
        throw EAbort();
    SetInstance(this);
}

TConvertApp::~TConvertApp() {
    // The program-wide pointer goes first, as the factory it points to is destroyed on the next
    // line.
    SessionObjectFactory = nullptr;
    FSessionObjectFactory.reset();
    FSessionManager.reset();
    FBatchFileCreator.reset();
    if (CurrentInstance() == this)
        SetInstance(nullptr);
}

void TConvertApp::AfterConstruction() {
    TDataApp::AfterConstruction();
    try {
        FSessionObjectFactory = CreateSessionObjectFactory();
        CreateDBObjects();
        SessionObjectFactory = FSessionObjectFactory.get();
        const QString creator = QStringLiteral("ULogonBatchFileCreator.TLogonBatchFileCreator");
        if (TRttiUtil::IsRegistered(creator))
            FBatchFileCreator = TRttiUtil::CreateObject(creator);
        // The manager takes the creator from the application object.
        const QString manager = QStringLiteral("USessionManager.TSessionManager");
        if (TRttiUtil::IsRegistered(manager))
            FSessionManager = TRttiUtil::CreateObject(manager);
    } catch (const Exception& e) {
        if (IsCommandLine()) {
            ReportCommandLineFailure(e.Message());
        } else {
            TLog::Global()->Error(e.Message());
            if (Hooks().ShowExceptionReport)
                Hooks().ShowExceptionReport(e.Message());
        }
        // Runs whichever step threw, even CreateSessionObjectFactory, so an override must cope
        // with database objects that were never created.
        FreeDBObjects();
        throw EAbort();
    }
}

TConvertApp* TConvertApp::Instance() {
    TApp* app = CurrentInstance();
    if (!app)
        throw Exception(QStringLiteral("TConvertApp not create."));
    return CheckedCast<TConvertApp>(app, QStringLiteral("TApp"));
}
