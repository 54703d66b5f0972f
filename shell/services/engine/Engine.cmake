# The file operation engine (VShellStreamOpp), relative to shell/.
set(VSHELL_ENGINE_SOURCES
  services/engine/EngineRun.cpp
  services/engine/KeepAwake.cpp
  services/engine/StreamOpp.cpp
  services/engine/TransferLoop.cpp
  services/engine/Volumes.cpp)
# The engine's tests run over the fake namespace, compiled in with the shell core.
set(VSHELL_ENGINE_TESTS
  services/engine/tests/EngineTests.cpp
  services/engine/tests/EngineFileSystemTests.cpp
  ${CMAKE_SOURCE_DIR}/tests/fakes/FakeNamespace.cpp
  ${CMAKE_SOURCE_DIR}/ext/shared/ExtensionModule.cpp)
