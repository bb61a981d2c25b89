# Brings the Windows programs the Wine tests run up to date: configures the
# Windows build with the windows preset if it never was (after
# scripts/mingw-deps has built what it needs), then builds them.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DTARGETS="a;b" -P wine_windows_build.cmake
if(NOT EXISTS "${BUILD_DIR}/CMakeCache.txt")
  if(NOT BUILD_DIR STREQUAL "${SOURCE_DIR}/build/windows")
    message(FATAL_ERROR "The Windows build ${BUILD_DIR} is not configured: configure it with "
                        "the mingw-w64 toolchain, or leave FIELD_WINDOWS_BUILD_DIR at its default")
  endif()
  execute_process(COMMAND "${SOURCE_DIR}/scripts/mingw-deps" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "scripts/mingw-deps failed")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --preset windows
                  WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --preset windows failed")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BUILD_DIR}" --target ${TARGETS}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building ${TARGETS} in ${BUILD_DIR} failed")
endif()
