#pragma once
// The application object and a private home folder of the window tests, and
// the recording UI services.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "framework/ui/UUiServices.h"
#include "support/QtPrinters.h"
#include "support/RecordingUiServices.h"

namespace uitest {

// One QApplication per test process, with HOME in a temporary folder so the
// day's log file and the documents folder never touch the person's own.
inline QApplication& App() {
    static QTemporaryDir home;
    static int argc = 1;
    static char arg0[] = "quorlane";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = [] {
        qputenv("HOME", home.path().toLocal8Bit());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_CACHE_HOME"})
            qunsetenv(name);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Installs recording UI services for the test's lifetime.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        auto recorder = std::make_unique<TRecordingUiServices>();
        Ui = recorder.get();
        FPrevious = SetUiServices(std::move(recorder));
    }
    void TearDown() override { SetUiServices(std::move(FPrevious)); }

    // The recorded calls that are messages.
    QStringList Messages() const {
        QStringList messages;
        for (const QString& call : Ui->calls)
            if (call.startsWith(QStringLiteral("Message:")))
                messages << call.section(u':', 2, -1);
        return messages;
    }

    TRecordingUiServices* Ui = nullptr;

private:
    std::unique_ptr<TUiServices> FPrevious;
};

}  // namespace uitest

#include <QHash>
#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "framework/model/UTaskSession.h"
#include "support/ConvertTypes.h"

namespace uitest {

using testsupport::FileTypes;

class TMemoryRecentStore : public TRecentListStore {
public:
    QStringList Load(const QString& key) override { return Lists.value(key); }
    void Save(const QString& key, const QStringList& names) override { Lists.insert(key, names); }
    QHash<QString, QStringList> Lists;
};

// The product's session object factory and an in-memory recent list for one test.
class TProductFactory {
public:
    TProductFactory() : FSaved(SessionObjectFactory) {
        Factory.AfterConstruction();
        SessionObjectFactory = &Factory;
        TRecentList::SetStore(std::make_shared<TMemoryRecentStore>());
    }
    ~TProductFactory() {
        SessionObjectFactory = FSaved;
        TRecentList::SetStore(nullptr);
    }
    TQuorlaneSessionObjectFactory Factory;

private:
    TSessionObjectFactory* FSaved;
};

}  // namespace uitest
