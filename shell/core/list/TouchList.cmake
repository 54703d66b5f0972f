# The touch list control, relative to shell/.
set(VSHELL_LIST_SOURCES
  core/list/FilterText.cpp
  core/list/ItemGeometry.cpp
  core/list/KeyNavigation.cpp
  core/list/ListColumns.cpp
  core/list/ListLayout.cpp
  core/list/ListMetrics.cpp
  core/list/ListSelection.cpp
  core/list/SkinColours.cpp
  core/list/SkinImages.cpp
  core/list/SkinPaint.cpp
  core/list/SkinSections.cpp
  core/list/SkinText.cpp
  core/list/SkinValue.cpp
  core/list/TouchListBars.cpp
  core/list/TouchListInput.cpp
  core/list/TouchListPaint.cpp
  core/list/TouchListWindow.cpp)
# Unit tests: layout, skin and selection, without windows.
set(VSHELL_LIST_TESTS
  core/list/tests/ListLayoutTests.cpp
  core/list/tests/ListSelectionTests.cpp
  core/list/tests/SkinMutationTests.cpp
  core/list/tests/SkinTests.cpp)
# Tests of the control on the display (shell_gui_tests).
set(VSHELL_LIST_GUI_TESTS
  core/list/tests/ListOwner.cpp
  core/list/tests/TouchListGalleryTests.cpp
  core/list/tests/TouchListTests.cpp)
# The bench: paint, scroll, fling and strip times on 100,000 rows (make bench).
set(VSHELL_LIST_BENCH_SOURCES
  core/list/bench/TouchListBench.cpp
  core/list/tests/ListOwner.cpp)
