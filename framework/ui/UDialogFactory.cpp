#include "framework/ui/UDialogFactory.h"

#include <QDate>

#include "framework/ui/UAboutBox.h"
#include "framework/ui/UNotifyUpdateDlg.h"

QString TDialogFactory::CopyrightNotice() {
    return QStringLiteral("Copyright (C) 2026-%1 Velmorra").arg(QDate::currentDate().toString(QStringLiteral("yyyy")));
}

void TDialogFactory::ShowAbout(QWidget* parent) {
    TAboutBoxDialog about;
    about.Copyright = CopyrightNotice();
    about.ProductName = QStringLiteral("Quorlane");
    about.Execute(parent);
}

void TDialogFactory::ShowCheckUpdate(QWidget* parent) { TNotifyUpdateDlg::CheckUpdate(parent); }
