#!/bin/sh
# Makes the pictures of the window again, drawn by X under a virtual display:
# screenshots/window/ (main window and dialogs), screenshots/wizard/ (the pages
# of the three wizards) and screenshots/pages/ (the page areas and the format
# pages). Each picture is made by a test of the build, which writes it into
# the folder that QUORLANE_SCREENSHOT_DIR names.
# Usage: scripts/make-screenshots.sh [build folder]   (default: build/test)
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/test}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
shots() {
  folder="$1"
  shift
  QT_QPA_PLATFORM=xcb QUORLANE_SCREENSHOT_DIR="$root/$folder" sh "$root/tests/support/xvfb_run.sh" "$@"
}
ui="$build/tests/framework/ui/test_framework_ui"
shots screenshots/window "$ui" --gtest_filter='ScreenshotsOfTheWindow.*'
shots screenshots/window "$build/tests/tasks/ui/test_tasks_ui" --gtest_filter='ScreenshotsOfTheTaskDialogs.*'
shots screenshots/wizard "$ui" --gtest_filter='ScreenshotsOfTheWizard.*'
shots screenshots/pages "$ui" --gtest_filter='Screenshots.*'
for format in excel json xml rdf; do
  shots screenshots/pages "$build/tests/formats/$format/ui/test_formats_${format}_ui" --gtest_filter='Screenshot*.*'
done
