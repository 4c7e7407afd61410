#!/usr/bin/env python3
"""The include check fails on a planted wrong include, naming file, line and folder."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(REPO, "scripts", "check-includes.py")
LAYERED = ["common", "platform", "framework", "spreadsheet", "formats", "sql", "tasks", "app"]


class CheckIncludesTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quorlane_includes_")
        for top in LAYERED:
            src = os.path.join(REPO, top)
            if os.path.isdir(src):
                shutil.copytree(src, os.path.join(self.root, top))

    def tearDown(self):
        shutil.rmtree(self.root)

    def run_check(self):
        result = subprocess.run([sys.executable, SCRIPT, "--root", self.root],
                                capture_output=True, text=True)
        return result.returncode, result.stderr

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def plant(self, rel, include):
        """Adds an include as a new last line; returns its line number."""
        path = os.path.join(self.root, rel)
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        lines.append('#include "%s"' % include)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        return len(lines)

    def test_the_copy_of_the_tree_passes(self):
        code, err = self.run_check()
        self.assertEqual(code, 0, err)

    def test_planted_upward_includes_fail_with_file_line_and_folder(self):
        cases = [
            ("framework/core/UStringUtil.cpp", "framework/app/UApp.h", "framework/app"),
            ("framework/dates/UDateFormatParser.cpp", "framework/engine/UTableStruct.h", "framework/engine"),
            ("framework/model/UConvertSession.cpp", "formats/txt/UTxtReader.h", "formats/txt"),
            ("platform/UIniFile.cpp", "framework/core/ULog.h", "framework/core"),
            ("framework/engine/UDataReader.cpp", "framework/ui/UMainForm.h", "framework/ui"),
            ("formats/txt/UTxtReader.cpp", "app/URegisterAll.h", "app"),
            ("framework/core/ULog.cpp", "../app/UApp.h", "framework/app"),  # relative to the file
        ]
        for rel, include, folder in cases:
            with self.subTest(rel=rel, include=include):
                line = self.plant(rel, include)
                code, err = self.run_check()
                self.assertEqual(code, 1, err)
                self.assertIn("%s:%d:" % (rel, line), err)
                self.assertIn("may not use folder %s" % folder, err)
                self.tearDown()
                self.setUp()

    def test_rows_of_the_folders_to_come(self):
        bad = [
            ("common/src/xml/UXmlNode.cpp", "framework/core/ULog.h", "framework/core"),
            ("common/src/json/UJsonValue.cpp", "common/src/xml/UXmlNode.h", "common/src/xml"),
            ("spreadsheet/package/UPackage.cpp", "spreadsheet/model/UCell.h", "spreadsheet/model"),
            ("spreadsheet/sml/USml.cpp", "spreadsheet/xlsx/UXlsxReader.h", "spreadsheet/xlsx"),
            ("spreadsheet/xlsx/UXlsxReader.cpp", "formats/excel/UExcelSourceOptions.h", "formats/excel"),
            ("spreadsheet/excel/UWorkbook.cpp", "framework/engine/UDataReader.h", "framework/engine"),
            ("formats/xml/UXmlSourceOptions.cpp", "framework/app/UConvertItem.h", "framework/app"),
            ("formats/xml/UXmlSourceOptions.cpp", "formats/json/UJsonReader.h", "formats/json"),
            ("formats/xml/UXmlSourceOptions.cpp", "formats/xml/ui/UXmlPage.h", "formats/xml/ui"),
            ("sql/USqlWriter.cpp", "sql/ui/USqlPage.h", "sql/ui"),
            ("tasks/UTask.cpp", "framework/model/UConvertSession.h", "framework/model"),
            ("formats/xml/ui/UXmlPage.cpp", "formats/json/ui/UJsonPage.h", "formats/json/ui"),
            ("framework/ui/UMainForm.cpp", "formats/xml/ui/UXmlPage.h", "formats/xml/ui"),
            ("framework/app/UApp.cpp", "framework/ui/UMainForm.h", "framework/ui"),
            ("framework/app/UApp.cpp", "formats/txt/UTxtReader.h", "formats/txt"),
            ("framework/app/UApp.cpp", "sql/UDBLogon.h", "sql"),
            ("framework/app/UApp.cpp", "tasks/UTask.h", "tasks"),
            ("formats/ini/UIniReader.cpp", "formats/txt/UTxtReader.h", "formats/txt"),
            ("framework/engine/UBadFileCreator.cpp", "formats/txt/UTxtWriter.h", "formats/txt"),
        ]
        for rel, include, folder in bad:
            with self.subTest(rel=rel, include=include):
                self.write(rel, '#include <QString>\n#include "%s"\n' % include)
                code, err = self.run_check()
                self.assertEqual(code, 1, err)
                self.assertIn("%s:2:" % rel, err)
                self.assertIn("may not use folder %s" % folder, err)
                os.remove(os.path.join(self.root, rel))

        good = [
            ("common/src/xml/UXmlNode.cpp", ["common/src/base/UException.h", "platform/UAnsiCodePage.h"]),
            ("spreadsheet/sml/USml.cpp", ["spreadsheet/package/UPackage.h", "spreadsheet/model/UCell.h"]),
            ("spreadsheet/excel/UWorkbook.cpp", ["spreadsheet/xls/UBiff.h", "spreadsheet/xlsx/UXlsx.h"]),
            ("spreadsheet/xls/UBiff.cpp", ["spreadsheet/model/UCell.h", "platform/UAnsiCodePage.h"]),
            ("spreadsheet/xlsx/UXlsx.cpp", ["spreadsheet/sml/USml.h", "spreadsheet/package/UPackage.h"]),
            ("spreadsheet/xlsb/UXlsb.cpp", ["spreadsheet/model/UCell.h", "spreadsheet/package/UPackage.h"]),
            ("formats/excel/UExcelSourceOptions.cpp",
             ["spreadsheet/excel/UWorkbook.h", "framework/engine/UDataReader.h", "framework/model/UConvertSession.h"]),
            ("formats/xml/UXmlSourceOptions.cpp", ["common/src/xml/UXmlNode.h", "framework/engine/UDataReader.h"]),
            ("formats/xml/ui/UXmlPage.cpp", ["formats/xml/UXmlSourceOptions.h", "framework/ui/UMainForm.h"]),
            ("sql/ui/USqlPage.cpp", ["sql/USqlWriter.h", "framework/app/UApp.h"]),
            ("tasks/UTask.cpp", ["framework/core/ULog.h", "platform/USettingsStore.h"]),
            ("framework/ui/UTaskHost.cpp", ["tasks/ui/UTaskPage.h"]),
            ("framework/app/UUses.cpp", ["framework/model/UConvertSession.h", "platform/USettingsStore.h"]),
            ("formats/txt/ui/UTxtPage.cpp", ["formats/txt/UTxtParseOptions.h", "framework/ui/UFileNameEdit.h"]),
            ("app/URegisterMore.cpp", ["formats/xml/ui/UXmlPage.h", "framework/ui/UMainForm.h"]),
        ]
        for rel, includes in good:
            self.write(rel, "".join('#include "%s"\n' % i for i in includes))
        code, err = self.run_check()
        self.assertEqual(code, 0, err)

    def test_the_workbook_libraries_use_only_what_they_link(self):
        bad = [
            ("spreadsheet/xls/UBiff.cpp", "spreadsheet/excel/UWorkbook.h", "spreadsheet/excel"),
            ("spreadsheet/xls/UBiff.cpp", "spreadsheet/xlsx/UXlsx.h", "spreadsheet/xlsx"),
            ("spreadsheet/xls/UBiff.cpp", "spreadsheet/sml/USml.h", "spreadsheet/sml"),
            ("spreadsheet/xlsx/UXlsx.cpp", "spreadsheet/xls/UBiff.h", "spreadsheet/xls"),
            ("spreadsheet/xlsx/UXlsx.cpp", "spreadsheet/excel/UWorkbook.h", "spreadsheet/excel"),
            ("spreadsheet/xlsx/UXlsx.cpp", "platform/UAnsiCodePage.h", "platform"),
            ("spreadsheet/xlsb/UXlsb.cpp", "spreadsheet/xlsx/UXlsx.h", "spreadsheet/xlsx"),
            ("spreadsheet/xlsb/UXlsb.cpp", "spreadsheet/sml/USml.h", "spreadsheet/sml"),
            ("spreadsheet/excel/UWorkbook.cpp", "spreadsheet/xlsb/UXlsb.h", "spreadsheet/xlsb"),
        ]
        for rel, include, folder in bad:
            with self.subTest(rel=rel, include=include):
                self.write(rel, '#include <QString>\n#include "%s"\n' % include)
                code, err = self.run_check()
                self.assertEqual(code, 1, err)
                self.assertIn("%s:2:" % rel, err)
                self.assertIn("may not use folder %s" % folder, err)
                os.remove(os.path.join(self.root, rel))

    def test_a_folder_without_a_row_fails(self):
        self.write("common/src/zip/UZip.cpp", '#include "common/src/base/UException.h"\n')
        code, err = self.run_check()
        self.assertEqual(code, 1, err)
        self.assertIn("common/src/zip/UZip.cpp: folder common/src/zip is not in the layer table", err)


if __name__ == "__main__":
    unittest.main()
