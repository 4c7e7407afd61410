/*
 * Keeps a workbook's external links and images in lists that own their items through unique_ptr. A
 * pointer from Add, GetItems or Find therefore stays good while the list grows and dies when the
 * list is cleared. TXc12GraphicManager works on the image list to remove repeats.
 */
#include "spreadsheet/model/Xc12DataXLinks.h"

#include <QSet>

TXc12ExternalLink* TXc12DataXLinks::Add() {
    FItems.push_back(std::make_unique<TXc12ExternalLink>());
    return FItems.back().get();
}

TXc12ExternalLink* TXc12DataXLinks::GetItems(int index) const {
    if (index < 0 || index >= Count())
        RaiseXc12(QStringLiteral("Index out of range"));
    return FItems[size_t(index)].get();
}

void TXc12DataXLinks::Clear(int sheetCount) {
    (void)sheetCount;
    FItems.clear();
}

TXc12GraphicImage* TXc12GraphicImages::Add() {
    FItems.push_back(std::make_unique<TXc12GraphicImage>());
    return FItems.back().get();
}

TXc12GraphicImage* TXc12GraphicImages::GetItems(int index) const {
    if (index < 0 || index >= Count())
        RaiseXc12(QStringLiteral("Index out of range"));
    return FItems[size_t(index)].get();
}

TXc12GraphicImage* TXc12GraphicImages::Find(const QByteArray& data) const {
    for (const auto& i : FItems)
        if (i->Data == data)
            return i.get();
    return nullptr;
}

void TXc12GraphicManager::PrepareImages() {
    QSet<QByteArray> seen;
    TXc12GraphicImages kept;
    for (int i = 0; i < FImages.Count(); ++i) {
        const TXc12GraphicImage* image = FImages.GetItems(i);
        if (seen.contains(image->Data))
            continue;
        seen.insert(image->Data);
        *kept.Add() = *image;
    }
    // The list is refilled with copies, so pointers taken from it before this call are dead
    // afterwards. Images with bytes A, B, A become A, B, and the first A's name and content type
    // survive.
    FImages.Clear();
    for (int i = 0; i < kept.Count(); ++i)
        *FImages.Add() = *kept.GetItems(i);
}
