# The list view's data side, relative to shell/.
set(VSHELL_LISTVIEW_SOURCES
  core/listview/ExtensionImageCache.cpp
  core/listview/ListImages.cpp
  core/listview/ListView.cpp
  core/listview/ListModel.cpp
  core/listview/NameFilter.cpp)
# Tests over the in-memory namespace (shell_services_tests).
set(VSHELL_LISTVIEW_TESTS
  core/listview/tests/ListModelTests.cpp)
# The object as a host meets it, on a device-sized desktop (listview_gui_tests).
set(VSHELL_LISTVIEW_GUI_TESTS
  core/listview/tests/ListViewTests.cpp)
