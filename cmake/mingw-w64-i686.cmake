# Cross-compiling for 32-bit Windows with Debian's mingw-w64 (the posix-thread variant, whose
# C++ runtime has std::thread and std::mutex); the programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(XBN_MINGW i686-w64-mingw32)
set(CMAKE_C_COMPILER ${XBN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${XBN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${XBN_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${XBN_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# SSE2 is the floor (every processor since 2001 has it, Windows 8 and later ask for it): the
# SSE2 kernels are built in, the AVX2 ones picked at run time, and doubles are computed as
# on 64 bits, not in the x87's wider registers.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
# Static programs: Wine finds no mingw runtime DLLs (libstdc++, libwinpthread) beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The tests run the programs through Wine, in a prefix of the build's own (made on first use),
# with Wine's own messages off.
find_program(XBN_WINE wine REQUIRED)
# XBN_WINEPREFIX may name another's: the windows32 preset shares the 64-bit build's, so that
# one Wine server serves both suites.
if(NOT XBN_WINEPREFIX)
  set(XBN_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${XBN_WINEPREFIX} WINEDEBUG=-all ${XBN_WINE})
