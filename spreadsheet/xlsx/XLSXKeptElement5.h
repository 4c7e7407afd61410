#pragma once
// Copies of elements as read, held by the model's holders, so that what a
// holder cannot represent (extensions, attributes of other vocabularies,
// attributes written with their default value) goes back unchanged.
#include "spreadsheet/model/Xc12KeptContent.h"
#include "spreadsheet/sml/SmlDocument.h"

#include <memory>

template <class T>
class TXLSXKeptElement : public TXc12KeptContent {
public:
    TXLSXKeptElement() : Doc(std::make_unique<TXPGDocXLSX>()), E(std::make_unique<T>(Doc.get())) {}
    std::unique_ptr<TXPGDocXLSX> Doc;
    std::unique_ptr<T> E;
};

template <class T>
std::shared_ptr<TXc12KeptContent> KeepCopy(const T& e) {
    auto k = std::make_shared<TXLSXKeptElement<T>>();
    k->E->Assign(e);
    return k;
}

// The copy kept when the element was read, or none.
template <class T>
const T* KeptElement(const std::shared_ptr<TXc12KeptContent>& kept) {
    auto* k = dynamic_cast<TXLSXKeptElement<T>*>(kept.get());
    return k ? k->E.get() : nullptr;
}

// Starts the element from the copy kept when it was read.
template <class T>
void FromKept(const std::shared_ptr<TXc12KeptContent>& kept, T& e) {
    if (auto* k = dynamic_cast<TXLSXKeptElement<T>*>(kept.get()))
        e.Assign(*k->E);
}

// An attribute goes out when it was read or differs from its default.
template <class E, class V, class S>
void Put(E& e, int attr, const V& value, const V& def, S setter) {
    if (e.Has(attr) || value != def)
        (e.*setter)(value);
}
