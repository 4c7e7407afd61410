# The XML, JSON, HTML and RDF libraries, readers and writers.
#
# Each block below adds to these tables (update), so that no block replaces
# another's entries.
CLASS_STAND_INS, OPERATION_STAND_INS, FREE_STAND_INS = {}, {}, {}
OPERATION_HOMES, NO_CALLER_NEEDED = {}, {}

# XML, JSON and HTML

_NODE_FIELD = "a field of the node, not an operation: the node's own code reads it under the F prefix"
_READ_ONLY = ("the XML record reader and the RDF/XML loader take a document from the document cache and use exactly "
              "GetName, GetValueUnicode, IsEmpty, GetContainerCount, GetContainers, GetAttributeCount, GetAttributes, "
              "GetAttributeByName and ChildrenByName; the other lookups belong to the library")
_NO_EDIT = "\"nothing in this system edits a tree\": the editing operations belong to the library"
_TYPED = ("the XML node's typed values are used by nothing in the system (library interface no conversion uses), "
          "and no other section calls them")
_TYPED_TEXT = ("a text conversion of the typed values, which nothing in the system uses: these operations "
               "\"complete the library rather than serve a conversion\"")
_SAVE = ("\"no part of the system saves a TXmlDocument\": the XML destination writes its own text, so these "
         "operations complete the library")
_WRITER_STATE = "a state of the JSON writer's state enumeration (TqlJSONWriter::TState), not an operation"

OPERATION_STAND_INS.update({
    "TXmlNode": {"SourcePos": "a field of the node (where its parse began), not an operation"},
    "TxdCharData": {"ValueId": _NODE_FIELD},
    "TxdContainerNode": {"ValueIndex": _NODE_FIELD},
    "TxdDocType": {"ExternalId": _NODE_FIELD, "PublicLiteral": _NODE_FIELD, "SystemLiteral": _NODE_FIELD},
    "TxdFastMemStream": {"Capacity": "a field of the memory stream (the block's size), read under the F prefix"},
    "TxdString": {"Id": "a field of the interned string, not an operation",
                  "Length": "the interned string's byte count (a field), not an operation",
                  "CompareTo": "the order of the table's sorted list, which is made on demand (see Sorted)"},
    "TxdStringTable": {
        "ById": "a field of the table: its strings in the order of their ids, held in blocks that never move",
        "Sorted": "a field of the table, made on demand: interning finds a text through a hash index of ids "
                  "(constant time, where the run-time library's sorted string list searched in logarithmic time "
                  "and moved its tail on every insert); the list in CompareTo order is built when asked for",
    },
    "TxdStringList": {"Find": "the binary search over the sorted strings, which the hash index of the table does "
                              "in its place when a text is interned"},
    "TqlJSONValue": {
        "Release": "a value is freed by the std::unique_ptr that owns it (its root's, or its container's): no "
                   "count of holders is kept (see TRefCountedObject)",
    },
    "TqlJSONParserState": {
        "ParseJsonString": "called by ParseBody and ParseName of the parser state, whose members the program defines "
                           "as those of a class template (TqlJSONParserState<...>::), which the script does not tie "
                           "to the class",
    },
    "TJsonObjectReader": {"ReadCount": "a field of the object reader, read under the F prefix"},
    "TOneLineJsonObjectReader": {"SkippedLines": "a field of the object reader, read under the F prefix"},
    "TMultipleLineJsonObjectReader": {"LinesInObject": "a field of the object reader, read under the F prefix"},
    "TJsonWriter": {"NoEscaping": "a field of the writer (a flag), read under the F prefix"},
    "TqlJSONWriter": {"Initial": _WRITER_STATE, "ObjectStart": _WRITER_STATE, "MemberValue": _WRITER_STATE,
                      "ArrayStart": _WRITER_STATE, "Done": _WRITER_STATE},
})

CLASS_STAND_INS.update({
    "TRefCountedObject": "a JSON value has one owner, which holds it by std::unique_ptr; a container owns its "
                         "children and frees them with itself, so no count of extra holders is kept",
})

# The parser's conversion of ANSI text lives in the code-page decoder it holds.
OPERATION_HOMES.update({
    "TxdXmlParser": ("TxdCodePageDecoder", "the parser converts ANSI text through the code-page decoder it holds"),
})

NO_CALLER_NEEDED.update({
    # The node model: lookups the readers do not use, and editing.
    "TXmlNode.GetNameUnicode": _READ_ONLY,
    "TXmlNode.GetLineBreak": "an output setting of the library's writing; " + _SAVE,
    "TXmlNode.NodeIndexByName": _READ_ONLY,
    "TXmlNode.TagNodeIndexByName": _READ_ONLY,
    "TXmlNode.FindDescendant": _READ_ONLY,
    "TXmlNode.FindDescendants": _READ_ONLY,
    "FirstNodeOfKind": _READ_ONLY,
    "TXmlNode.HasAttribute": _READ_ONLY,
    "TXmlNode.GetAttributeName": _READ_ONLY,
    "TXmlNode.SetNameUnicode": _NO_EDIT,
    "WideToUtf8String": "the name setter's conversion (SetNameUnicode); " + _NO_EDIT,
    "TXmlNode.WriteChildValue": _NO_EDIT,
    "TXmlNode.CreateNameValue": _NO_EDIT,
    "TXmlNode.DeleteEmptyNodes": _NO_EDIT,
    "TXmlNode.AttributesClear": _NO_EDIT,
    "NodeExchange": _NO_EDIT,
    "TXmlNode.InsertChild": _NO_EDIT,
    "ClearNodes": _NO_EDIT,
    "TXmlNode.AddAttribute": _NO_EDIT,
    "TXmlNode.DeleteAttribute": _NO_EDIT,
    # The typed values of a node.
    **{"TXmlNode." + name: _TYPED for name in (
        "GetValueAsInt64Def", "AttributeAsDateTimeDef", "ChildAsAnsiStringDef", "SetAttributeAsBool",
        "SetChildAsAnsiString", "ReadBinary", "SetBinary", "GetValueAsBoolDef", "GetValueAsIntegerDef",
        "GetValueAsFloatDef", "GetValueAsDateTimeDef", "SetValueAsDate", "AttributeAsStringDef", "ChildAsBoolDef",
        "ChildAsDateTimeDef", "ChildAsFloatDef", "ChildAsInt64Def", "ChildAsIntegerDef", "SetChildAsColor",
        "ChildAsStringDef", "ChildToPen", "ChildToBrush", "SetAttributeAsDateTime", "SetAttributeAsUnicodeString",
        "SetChildAsDateTime", "SetChildAsHex", "SetChildAsInteger", "SetChildFromBrush", "SetChildFromPen",
        "GetBinarySize", "SetValueAsBool")},
    **{name: _TYPED_TEXT for name in (
        "BoolToXmlText", "IntToXmlText", "Int64ToXmlText", "FloatToXmlText", "EncodeBase64Text", "DecodeBase64Text",
        "DecodeHexText", "RemoveWhitespace", "InsertLineBreaks", "CommaToDot", "DateTimeToIsoText",
        "IsoTextToDateTime", "IsoTextToDateTimeDef")},
    "XmlFormatSettings": "the fixed number and date format record that the typed values read; " + _TYPED_TEXT,
    # The document: saving, and the loads and lookups no reader uses.
    **{"TXmlDocument." + name: _SAVE for name in (
        "SaveToFile", "SaveToStream", "WriteToString", "WriteToUtf8String", "WriteToWideString", "WriteStream")},
    "TXmlDocument.LoadFromURL": "\"Nothing in this system calls it\"",
    "TXmlDocument.New": "the readers take their documents from the document cache, which loads each from its file "
                        "(\"in this system the tree is only read\")",
    "TXmlDocument.ReadFromString": "the same: the cache loads every document from its file",
    "TXmlDocument.GetRootContainers": "the readers start at the document's root element (Root); " + _READ_ONLY,
    "TXmlDocument.RootContainerCount": "the same",
    "TJsonFormatDetector.BytesToText": "not an operation of the detector: the script reads the body of the nested "
                                       "class TJsonFormatDetector::TLines as the detector's; BytesToText is the JSON "
                                       "library's free function, which the whole-document parse of bytes that are "
                                       "not UTF-8 and the reading of a UTF-32 head call",
    # The JSON value library: operations no reader asks for.
    "MergeFrom": "an operation of the JSON values that no reader, and no other section, calls: the readers only "
                 "parse and read values",
    "IsFalsy": "the same; of a number: \"nothing in the system asks it\"",
    "TqlJSONValue.GetValue": "the same: the readers look members up by name (GetItem) and elements by index "
                             "(GetElement), never by a variant",
})

# RDF
# (added to the tables above, not replacing them)
globals().setdefault("FREE_STAND_INS", {}).update({
    "StripTrailingComment": (
        "the Turtle, N3 and N-Triples loaders take their comments out in the statement scan of their grammar "
        "(TTurtleParser::ScanPending, TScan::Comment), which knows whether a \"#\" stands inside an IRI or a "
        "literal, also one that goes on over several lines; cutting each line on its own would cut such a "
        "literal and lose its text"),
})
globals().setdefault("OPERATION_STAND_INS", {}).setdefault("TXmlNode", {}).update({
    "GetContainers": (
        "the RDF/XML loader reads each child of the root element as the parser finishes it (the document's "
        "OnNodeLoaded) and lets its elements go, so the root's containers are never walked by position; the "
        "children of a resource are walked in one pass over its nodes, where GetContainers, which counts from "
        "the first child on every call, would take time in the square of their number"),
})
