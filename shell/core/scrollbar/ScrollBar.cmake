# The skinned scroll bars and their index strips, relative to shell/.
set(VSHELL_BAR_SOURCES
  core/scrollbar/BarTouch.cpp
  core/scrollbar/Bubble.cpp
  core/scrollbar/DateBuckets.cpp
  core/scrollbar/DateLabels.cpp
  core/scrollbar/DateStrip.cpp
  core/scrollbar/IndexStrip.cpp
  core/scrollbar/LetterFont.cpp
  core/scrollbar/LetterGroups.cpp
  core/scrollbar/LetterStrip.cpp
  core/scrollbar/SizeScale.cpp
  core/scrollbar/SizeStrip.cpp
  core/scrollbar/SkinnedBar.cpp
  core/scrollbar/ThumbGeometry.cpp)
# Unit tests: the thumb, the strips' arithmetic, without windows.
set(VSHELL_BAR_TESTS
  core/scrollbar/tests/DateBucketsTests.cpp
  core/scrollbar/tests/LetterGroupsTests.cpp
  core/scrollbar/tests/SizeScaleTests.cpp
  core/scrollbar/tests/ThumbGeometryTests.cpp)
# Tests of the bars on the display (shell_gui_tests).
set(VSHELL_BAR_GUI_TESTS
  core/scrollbar/tests/SkinnedBarTests.cpp)
