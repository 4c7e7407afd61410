#pragma once
// sst: the shared strings part root; its items pass through one reused rich string.
#include <functional>
#include <memory>

#include "spreadsheet/sml/SmlElements.h"
#include "spreadsheet/package/xpgPWriteXML.h"

class TCT_Sst : public TXPGSmlBase {
    QUORLANE_CLASS(TCT_Sst)
public:
    explicit TCT_Sst(TXPGDocBase* owner);
    ~TCT_Sst() override;
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void HandleAttributes(TXpgXMLAttributeList& attributes) override;
    void AfterElement() override;
    void WriteAttributes(TXpgWriteXML& writer) override;
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override;

    enum { aCount, aUniqueCount };
    uint32_t Count = 0;
    uint32_t UniqueCount = 0;
    std::unique_ptr<TCT_Rst> Item;
    std::unique_ptr<TCT_ExtensionList> ExtLst;
    // After each si read, with the reused item.
    std::function<void(TCT_Rst& item)> OnReadItem;
    // Fills the cleared item and sets more to true, or leaves more false after the last.
    std::function<void(TCT_Rst& item, bool& more)> OnWriteItem;
};
