// Parses any bytes as an XML document, reads every value of the tree and
// writes it back; only the library's own exception may leave the parse.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/src/base/UException.h"
#include "common/src/xml/UXmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TXmlDocument doc(nullptr, false, false);
    doc.RepairEndTagMismatch = size > 0 && (data[0] & 1);
    try {
        doc.ReadFromString(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const Exception&) {
        return 0;
    }
    std::vector<const TXmlNode*> stack;
    for (const TXmlNode* n : doc.RootNodeList().Items())
        stack.push_back(n);
    while (!stack.empty()) {
        const TXmlNode* n = stack.back();
        stack.pop_back();
        (void)n->GetValueUnicode();
        (void)n->GetNameUnicode();
        for (int i = 0; i < n->GetAttributeCount(); ++i)
            (void)n->GetAttributes(i)->GetValueUnicode();
        for (int i = 0; i < n->GetNodeCount(); ++i)
            stack.push_back(n->GetNodes(i));
    }
    try {
        (void)doc.WriteToUtf8String();
    } catch (const Exception&) {
    }
    return 0;
}
