/*
 * Swaps a recording object in for the global UI services, drives each kind of call through
 * UiServices(), then puts the previous object back. SetUiServices hands back the object it
 * replaces, so ownership passes out and in again.
 */
#include <gtest/gtest.h>

#include "framework/ui/UUiServices.h"
#include "tests/support/RecordingUiServices.h"

// Replacing the services routes every call to the replacement; restoring gives Qt's back.
TEST(UiServices, ReplacementReceivesCallsAndRestores) {
    auto* recorder = new TRecordingUiServices;
    recorder->answers.push_back(TUiServices::TAnswer::No);
    recorder->fileNames.push_back(QStringLiteral("/tmp/a.csv"));
    auto previous = SetUiServices(std::unique_ptr<TUiServices>(recorder));

    UiServices().ShowMessage(nullptr, TUiServices::TMessageKind::Warning, QStringLiteral("careful"));
    EXPECT_EQ(UiServices().Ask(nullptr, TUiServices::TMessageKind::Confirmation, QStringLiteral("sure?")),
              TUiServices::TAnswer::No);
    EXPECT_EQ(UiServices().OpenFileName(nullptr, QStringLiteral("Pick"), {}, {}), QStringLiteral("/tmp/a.csv"));
    // One file name was queued and OpenFileName used it up, so this call is expected to return an
    // empty name.
    EXPECT_TRUE(UiServices().SaveFileName(nullptr, QStringLiteral("Save as"), {}, {}).isEmpty());
    EXPECT_EQ(recorder->calls,
              (QStringList{QStringLiteral("Message:Warning:careful"), QStringLiteral("Ask:Confirmation:sure?"),
                           QStringLiteral("Open:Pick"), QStringLiteral("Save as").prepend(QStringLiteral("Save:"))}));

    auto mine = SetUiServices(std::move(previous));
    // The raw pointer is still usable here because mine now owns the recorder.
    EXPECT_EQ(mine.get(), recorder);
    EXPECT_EQ(dynamic_cast<TRecordingUiServices*>(&UiServices()), nullptr);
}
