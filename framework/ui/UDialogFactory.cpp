#include "framework/ui/UDialogFactory.h"

#include <QDate>

#include "framework/core/UMakerServer.h"
#include "framework/ui/UAboutBox.h"
#include "framework/ui/UNotifyUpdateDlg.h"
#include "platform/USettingsStore.h"

QString TDialogFactory::CopyrightNotice() { return CopyrightNotice(QDate::currentDate().year()); }

// Always a range, the current year last ("yyyy"), in its first year too.
QString TDialogFactory::CopyrightNotice(int currentYear) {
    constexpr int kFirstYear = 2026;
    return QStringLiteral("Copyright (C) %1-%2 Velmorra").arg(kFirstYear).arg(currentYear, 4, 10, QLatin1Char('0'));
}

void TDialogFactory::ShowAbout(QWidget* parent) {
    TAboutBoxDialog about;
    about.Copyright = CopyrightNotice();
    about.ProductName = QStringLiteral("Quorlane");
    // The support line only where a support address is set.
    const QString mail = SettingsStore::ReadString(MakerServer::ProductKey(), QStringLiteral("SupportEmail")).trimmed();
    if (!mail.isEmpty() && !mail.contains(u'?') && !mail.contains(u'\n')) {
        about.HyperType = QStringLiteral("Support:");
        about.URL = mail;
    }
    about.Execute(parent);
}

void TDialogFactory::ShowCheckUpdate(QWidget* parent) { TNotifyUpdateDlg::CheckUpdate(parent); }
