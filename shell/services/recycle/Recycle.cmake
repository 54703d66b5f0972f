# The recycle bin, relative to shell/.
set(VSHELL_RECYCLE_SOURCES
  services/recycle/BinLocation.cpp
  services/recycle/EmptyAndTrim.cpp
  services/recycle/IndexFormat.cpp
  services/recycle/MoveToBin.cpp
  services/recycle/NameChecksum.cpp
  services/recycle/OptionsPage.cpp
  services/recycle/RecycleIndex.cpp
  services/recycle/RecycleSettings.cpp
  services/recycle/Restore.cpp
  services/recycle/VolumeCapacity.cpp)
set(VSHELL_RECYCLE_TESTS
  services/recycle/tests/BinLocationTests.cpp
  services/recycle/tests/EmptyAndTrimTests.cpp
  services/recycle/tests/IndexBytes.cpp
  services/recycle/tests/IndexFormatTests.cpp
  services/recycle/tests/MoveToBinTests.cpp
  services/recycle/tests/RecycleIndexTests.cpp
  services/recycle/tests/RestoreTests.cpp)
set(VSHELL_RECYCLE_GUI_TESTS
  services/recycle/tests/OptionsPageTests.cpp)

# The mutation run of the index check, a program of its own (it takes some seconds).
vshell_test(recycle_mutation_tests
  SOURCES
    services/recycle/tests/IndexMutationTests.cpp
    services/recycle/tests/IndexBytes.cpp
  LIBS shellcore
  TIMEOUT 120)
target_include_directories(recycle_mutation_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/services)

# The independent reader of the index (Debian's Python, not the first python3 on the PATH) checks
# what the driver leaves on disk; the environment of scripts/run-tests.sh provides the Wine session.
add_executable(rrbdrv services/recycle/tests/RecycleDriver.cpp)
target_link_libraries(rrbdrv PRIVATE shellcore)
target_include_directories(rrbdrv PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/services)
add_test(NAME recycle_reader_tests
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/services/recycle/tests/rrb_reader.py
          --driver $<TARGET_FILE:rrbdrv>)
set_tests_properties(recycle_reader_tests PROPERTIES LABELS unit TIMEOUT 300)
