#!/usr/bin/env python3
"""The class-name audit finds the backticked Class.Operation names that a small
source tree declares, however they are declared, and lists the others; it
also lists the operations that nothing in the program calls."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(REPO, "scripts", "class-name-audit.py")

SOURCES = {
    "framework/UBase.h": """
class TBase {
public:
    virtual void Run();
    int Count = 0;
    // Hidden(): a comment is no declaration
    const char* Text() { return "Shown()"; }
};
class TChild : public TBase {
    void Own(int n);
};
using TAlias = TChild;
class TDataWriter {
    virtual void BeginRow() {}
};
// GetTableInfo stands in the stand-in tables as needing no caller.
class TDBDictionary {
public:
    virtual void GetTableInfo() { LoadColumns(); }
    virtual void LoadColumns();
};
class TLineWriter : public TDataWriter {
    void EndLine();
};
""",
    "framework/UBase.cpp": """
void TBase::Run() {}
void TChild::Defined() { Own(1); }
""",
    "app/main.cpp": """
int main() {
    TChild child;
    child.Run();
    return 0;
}
""",
}


class ClassNameAuditTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quorlane_audit_")
        for rel, text in SOURCES.items():
            path = os.path.join(self.root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

    def tearDown(self):
        shutil.rmtree(self.root)

    def audit(self, *names, callers=False):
        return self.audit_text("".join("Uses `%s` here.\n" % n for n in names), callers=callers)

    def audit_text(self, text, callers=False):
        doc = os.path.join(self.root, "doc.md")
        with open(doc, "w", encoding="utf-8") as f:
            f.write(text)
        command = [sys.executable, SCRIPT, "--root", self.root, "--build", "", doc]
        if not callers:
            command.append("--no-callers")
        result = subprocess.run(command, capture_output=True, text=True)
        # Each finding is a line "kind<TAB>name<TAB>place".
        missing = [line.split("\t")[1] for line in result.stdout.splitlines() if "\t" in line]
        return result.returncode, missing

    def test_declared_operations_are_found(self):
        cases = [
            ("TBase.Run", "a member function"),
            ("TBase.Count", "a field"),
            ("TBase.Text", "an inline function"),
            ("TChild.Run", "a member of the base class"),
            ("TChild.Defined", "a definition out of the class"),
            ("TAlias.Own", "a class named by an alias"),
            ("TChild.Create", "the constructor"),
            ("TBase.Destroy", "the destructor"),
            ("TDataWriter.BeginRecord", "a neighbour's name for BeginRow"),
        ]
        for name, why in cases:
            with self.subTest(name=name, why=why):
                self.assertEqual(self.audit(name), (0, []))

    def test_missing_operations_are_listed_with_their_place(self):
        cases = [
            ("TBase.Hidden", "named in a comment only"),
            ("TBase.Shown", "named in a string only"),
            ("TChild.Other", "declared nowhere"),
            ("TBase.Own", "declared on the subclass, not the base"),
        ]
        for name, why in cases:
            with self.subTest(name=name, why=why):
                self.assertEqual(self.audit(name), (1, [name]))

    def test_a_slot_named_without_its_class_is_looked_for_under_its_own_name(self):
        section = ("# Line writer\n\n**Interfaces**\n\n`TLineWriter`, slots of `TDataWriter`:\n"
                   "- `%s`: %s.\n")
        self.assertEqual(self.audit_text(section % ("BeginRecord", "starts the record")), (0, []))
        self.assertEqual(self.audit_text(section % ("FinishRecord", "ends the record")), (1, ["FinishRecord"]))

    def test_an_undeclared_class_is_listed_once(self):
        code, missing = self.audit("TNowhere.Run", "TNowhere")
        self.assertEqual((code, missing), (1, ["TNowhere"]))

    def test_operations_nothing_in_the_program_calls_are_listed(self):
        self.assertEqual(self.audit("TBase.Run", callers=True), (0, []))
        self.assertEqual(self.audit("TChild.Defined", callers=True), (1, ["TChild.Defined"]))
        # called only from a function that nothing calls
        self.assertEqual(self.audit("TChild.Own", callers=True), (1, ["TChild.Own"]))

    def test_what_an_operation_that_needs_no_caller_calls_is_on_the_road(self):
        self.assertEqual(self.audit("TDBDictionary.LoadColumns", callers=True), (0, []))


if __name__ == "__main__":
    unittest.main()
