# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads, for std::thread
# and Qt's own threads), used for Qt, uchardet and the program alike.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(GILDRAKE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GILDRAKE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GILDRAKE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${GILDRAKE_MINGW}-windres)
# The libraries built for Windows (Qt, uchardet) are found under their own prefixes, given
# as GILDRAKE_WINDOWS_PREFIXES, and never the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${GILDRAKE_MINGW} ${GILDRAKE_WINDOWS_PREFIXES})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GILDRAKE_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Only the static archives: the program is one .exe with no DLL beside it.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_USE_STATIC_LIBS ON)
