#!/usr/bin/env python3
"""The peer helper retries a LibreOffice start that broke off, once, and then
fails naming the command and LibreOffice's own output; a missing npm install
fails with the command that installs it. A stand-in soffice on PATH plays
LibreOffice: each call takes the next step of its plan."""
import os
import shutil
import stat
import sys
import tempfile
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tests", "support"))
import peers  # noqa: E402

# Steps: "abort" dies by SIGABRT after making the profile half; "wrapped" exits
# 134, as the soffice shell script does when soffice.bin aborts; "empty" exits 0
# writing nothing; "fail" exits 1; "ok" writes the converted file; "sheets"
# writes one file per sheet (<stem>-<sheet>.csv), as a CSV export of every sheet does.
FAKE = r"""#!/bin/sh
dir="$(dirname "$0")"
n=$(($(cat "$dir/calls" 2>/dev/null || echo 0) + 1))
echo "$n" > "$dir/calls"
step="$(echo "$FAKE_PLAN" | cut -d, -f"$n")"
profile="$(echo "$1" | sed 's|^-env:UserInstallation=file://||')"
mkdir -p "$profile/user"
cp "$profile/user/registrymodifications.xcu" "$dir/settings-seen-$n" 2>/dev/null
echo "LibreOffice step $n: $step" >&2
case "$step" in
  abort) kill -ABRT $$ ;;
  wrapped) exit 134 ;;
  empty) exit 0 ;;
  fail) exit 1 ;;
  ok) echo converted > "$FAKE_OUT" ;;
  sheets) echo a > "${FAKE_OUT%.csv}-First.csv"; echo b > "${FAKE_OUT%.csv}-Second.csv" ;;
esac
"""


class SofficeTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quorlane_peers_")
        self.bin = os.path.join(self.root, "bin")
        os.makedirs(self.bin)
        fake = os.path.join(self.bin, "soffice")
        with open(fake, "w") as f:
            f.write(FAKE)
        os.chmod(fake, stat.S_IRWXU)
        # The installation's version, where a LibreOffice keeps it beside soffice.
        with open(os.path.join(self.bin, "bootstraprc"), "w") as f:
            f.write("[Bootstrap]\nProductKey=LibreOffice 9.8\n")
        self.saved = dict(os.environ)
        os.environ["PATH"] = self.bin + os.pathsep + os.environ["PATH"]
        self.out = os.path.join(self.root, "out")
        os.makedirs(self.out)
        self.profile = os.path.join(self.root, "profile")
        os.environ["FAKE_OUT"] = os.path.join(self.out, "book.csv")

    def tearDown(self):
        os.environ.clear()
        os.environ.update(self.saved)
        shutil.rmtree(self.root)

    def calls(self):
        with open(os.path.join(self.bin, "calls")) as f:
            return int(f.read())

    def convert(self, plan, profile_exists=False):
        os.environ["FAKE_PLAN"] = plan
        if profile_exists:
            os.makedirs(self.profile, exist_ok=True)
        return peers.soffice(["-env:UserInstallation=file://" + self.profile, "--convert-to", "csv",
                              "--outdir", self.out, os.path.join(self.root, "book.xlsx")], timeout=60)

    def test_outcomes(self):
        # plan, profile there before, calls expected, error text expected (None: success)
        cases = [
            ("ok", False, 1, None),
            ("sheets", False, 1, None),
            ("abort,ok", False, 2, None),
            ("empty,ok", False, 2, None),
            ("fail,ok", False, 2, None),
            ("abort,ok", True, 2, None),           # a crash is retried on any profile
            ("wrapped,ok", True, 2, None),
            ("abort,abort", False, 2, "signal"),
            ("empty,empty", False, 2, "wrote none of"),
            ("empty,ok", True, 1, "wrote none of"),  # a file it cannot convert: no second try
            ("fail,ok", True, 1, "exited with status 1"),
        ]
        for plan, existing, calls, error in cases:
            with self.subTest(plan=plan, profile_exists=existing):
                self.tearDown()
                self.setUp()
                if error is None:
                    self.convert(plan, existing)
                else:
                    with self.assertRaises(peers.PeerError) as raised:
                        self.convert(plan, existing)
                    message = str(raised.exception)
                    self.assertIn(error, message)
                    # The command and LibreOffice's own words of the last try.
                    self.assertIn("command: soffice -env:UserInstallation=file://" + self.profile, message)
                    self.assertIn("LibreOffice step %d" % calls, message)
                self.assertEqual(self.calls(), calls)


    def test_a_file_of_an_earlier_run_does_not_count(self):
        with open(os.environ["FAKE_OUT"], "w") as f:
            f.write("old")
        with self.assertRaises(peers.PeerError) as raised:
            self.convert("empty,ok", profile_exists=True)
        self.assertIn("wrote none of", str(raised.exception))

    def settings_seen(self, call):
        with open(os.path.join(self.bin, "settings-seen-%d" % call)) as f:
            return f.read()

    def test_every_start_finds_the_installed_version_in_its_profile(self):
        # Else LibreOffice runs its graphics self-tests at each start.
        last = 'oor:name="ooSetupLastVersion" oor:op="fuse"><value>9.8</value>'
        self.convert("abort,ok")
        self.assertIn(last, self.settings_seen(1))
        self.assertIn(last, self.settings_seen(2))  # on the fresh profile of the retry too
        # A profile's own settings stay; the version is named once.
        os.makedirs(os.path.join(self.profile, "user"), exist_ok=True)
        with open(os.path.join(self.profile, "user", "registrymodifications.xcu"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<oor:items xmlns:oor="http://openoffice.org/2001/registry">\n'
                    '<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="UseOpenCL" oor:op="fuse">'
                    '<value>false</value></prop></item>\n</oor:items>\n')
        # Calls 3 and 4 (the plan counts the calls of the whole test).
        self.convert("abort,ok,ok,ok", profile_exists=True)
        self.convert("abort,ok,ok,ok", profile_exists=True)
        seen = self.settings_seen(4)
        self.assertIn('oor:name="UseOpenCL"', seen)
        self.assertEqual(seen.count("ooSetupLastVersion"), 1)
        self.assertIn(last, seen)
        # After an upgrade the profile names the new version, once.
        with open(os.path.join(self.bin, "bootstraprc"), "w") as f:
            f.write("[Bootstrap]\nProductKey=LibreOffice 10.1\n")
        self.convert("abort,ok,ok,ok,ok", profile_exists=True)
        seen = self.settings_seen(5)
        self.assertEqual(seen.count("ooSetupLastVersion"), 1)
        self.assertIn('<value>10.1</value>', seen)
        self.assertIn('oor:name="UseOpenCL"', seen)


class NpmTest(unittest.TestCase):
    def test_missing_packages_name_the_install_command(self):
        with tempfile.TemporaryDirectory() as cache:
            saved = os.environ.get("QUORLANE_PEERS_CACHE")
            os.environ["QUORLANE_PEERS_CACHE"] = cache
            try:
                with self.assertRaises(peers.PeerError) as raised:
                    peers.node_modules()
                self.assertIn("bash scripts/install-test-peers.sh", str(raised.exception))
                # A folder left by an install that broke off does not count.
                os.makedirs(os.path.join(peers.npm_prefix(), "node_modules"))
                with self.assertRaises(peers.PeerError):
                    peers.node_modules()
                open(os.path.join(peers.npm_prefix(), ".complete"), "w").close()
                self.assertEqual(peers.node_modules(), os.path.join(peers.npm_prefix(), "node_modules"))
            finally:
                if saved is None:
                    del os.environ["QUORLANE_PEERS_CACHE"]
                else:
                    os.environ["QUORLANE_PEERS_CACHE"] = saved


if __name__ == "__main__":
    unittest.main()
