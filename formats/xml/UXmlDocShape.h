#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

class TFileStamp;
class TXmlDocument;
class TXmlNode;

// The element paths of an XML file, as far as a proposal of its records
// needs them: for each path from the root (names without regard to case),
// how many of its elements stand under one parent at most, and whether they
// hold attributes, child elements or text of their own. Learnt from a whole
// document, or from a file read as a stream, each element freed once learnt,
// so that a big file is never held whole.
class TXmlDocShape {
public:
    // Paths deeper than this, and past this many, are not learnt.
    static constexpr int MaxDepth = 32;
    static constexpr int MaxPaths = 100000;

    struct TPath {
        QString Name;      // as first met
        std::string Utf8;  // the same
        int MostInParent = 0;
        bool Attributes = false;
        bool Elements = false;  // some element of the path holds child elements
        bool Leaf = false;      // some element of the path holds none
        bool Text = false;      // text of its own beside or without child elements
        std::vector<int> Children;
    };

    // Learns the document's root element and what it holds.
    void AddDocument(const TXmlDocument& document);
    // Reads the file as a stream and learns it; raises as a load does. The
    // bytes read go into the stamp, when given (taken before the read).
    void ReadFile(const QString& fileName, TFileStamp* stamp = nullptr);
    // The files read so far by ReadFile, in this process.
    static int FileReads();
    bool IsEmpty() const { return FPaths.empty(); }
    const std::vector<TPath>& Paths() const { return FPaths; }

    // The path of the records for a session without one. From the root down
    // through elements that hold no values of their own and one kind of child
    // element: the records are the one kind of child element that repeats
    // with attributes or child elements (or repeats as the only kind), else
    // the element itself, when it gives values, is the one record. Empty,
    // with the reason in why ("its root <r> holds ..."), when the file offers
    // no single choice.
    QString ProposedPath(QString& why) const;
    // The root and its first child element: "<root>|<first>", or "<root>".
    QString RootAndFirstChild() const;

private:
    // An element being learnt.
    struct TOpen {
        const TXmlNode* Element = nullptr;
        int Path = -1;                            // -1: not learnt
        std::vector<std::pair<int, int>> Counts;  // child path, elements under this one
        bool Elements = false;
        bool Attributes = false;
        bool Text = false;
        int32_t Mark = 0;  // the string table's count after its name
    };
    int ChildPath(int parent, const TXmlNode* element);
    int AddPath(const std::string& name);
    // What the element held, into its path.
    void Learn(const TOpen& open);
    // An element of the path (-1: not learnt) under the parent.
    static void Count(int path, TOpen& parent);
    void Started(TXmlNode* element);
    void Ended(TXmlNode* element);
    void Loaded(const TXmlNode* node);
    void AddTree(const TXmlNode* element, int path, int depth);
    // Whether an element of the path gives values when it is the record.
    bool GivesValues(const TPath& path) const;

    std::vector<TPath> FPaths;  // the root's first
    std::vector<TOpen> FOpen;   // the elements started and not ended, while a file streams
    std::vector<TXmlNode*> FFreeing;
};
