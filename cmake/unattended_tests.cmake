# Tests run unattended wherever ctest is started: each test's program gets /dev/null as its
# standard input (ctest hands on its own, a terminal's when run at one, and a program that
# reads it by mistake would wait for keys); a test that needs input gives its own. The test
# presets' time limit makes a hang fail with the test's name.
#
# The programs of add_test() and gtest_discover_tests() are started through the targets'
# CROSSCOMPILING_EMULATOR, so the redirection goes in front of it (before Wine, for Windows).
# Set here, before the test directories, so that every test target created there has it.
if(CMAKE_HOST_UNIX)
  set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/stdin_null.sh
      ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
