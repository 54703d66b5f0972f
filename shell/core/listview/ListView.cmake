# The list view's data side, relative to shell/.
set(VSHELL_LISTVIEW_SOURCES
  core/listview/ExtensionImageCache.cpp
  core/listview/ListModel.cpp
  core/listview/NameFilter.cpp)
# Tests over the in-memory namespace (shell_services_tests).
set(VSHELL_LISTVIEW_TESTS
  core/listview/tests/ListModelTests.cpp)
