#include "framework/ui/UDialogFactory.h"

#include <QDate>

#include "framework/core/UMakerServer.h"
#include "framework/ui/UAboutBox.h"
#include "framework/ui/UNotifyUpdateDlg.h"
#include "platform/USettingsStore.h"

QString TDialogFactory::CopyrightNotice() {
    return QStringLiteral("Copyright (C) 2026-%1 Velmorra").arg(QDate::currentDate().toString(QStringLiteral("yyyy")));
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
