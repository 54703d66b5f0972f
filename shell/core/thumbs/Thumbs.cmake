# Thumbnails of picture files, relative to shell/.
set(VSHELL_THUMB_SOURCES
  core/thumbs/BufferedFileStream.cpp
  core/thumbs/ImageFormatRegistry.cpp
  core/thumbs/ThumbnailScaling.cpp
  core/thumbs/ThumbnailSource.cpp)
# Tests of the arithmetic, the registry with the stand-in module and real pictures (shell_core_tests).
set(VSHELL_THUMB_TESTS
  core/thumbs/tests/ThumbnailScalingTests.cpp
  core/thumbs/tests/ThumbnailSourceTests.cpp)
