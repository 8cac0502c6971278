# Precompiled headers: the common headers of the standard library, GoogleTest and the Qt modules are parsed
# once for each kind of target instead of once in every source file.
#
# A precompiled header is only used with the flags it was built with: every macro defined when it was built
# must be defined alike where it is used (a macro that only the user defines is fine when no precompiled
# header looks at it), and -fPIC must agree. Each kind therefore has a small target of its own, linked to
# exactly what gives its users their common flags, which builds the header; its users take it over with
# REUSE_FROM. GCC is given -Winvalid-pch, so with warnings as errors a header that no longer fits fails the
# build instead of silently slowing it down.
#
# They are off unless -DNOVRA_PCH=ON. Measured on this project with GCC 12, a whole build at eight jobs took
# 30-45% more processor time with them than without (with and without debug information): each header is
# 50-170 MB, every compile loads one, and eight compiles loading them at once spend more (system time above
# all) than the parsing saves. A compiler or machine where that turns out otherwise can switch them on;
# the sources still include what they use, so the build is the same either way.
option(NOVRA_PCH "Use precompiled headers (see cmake/NovraPrecompiledHeaders.cmake)" OFF)
if(NOT NOVRA_PCH)
  set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
elseif(CCACHE_PROGRAM)
  # ccache keeps the results of sources that use a precompiled header only when told to ignore the
  # macros and the build time the header holds.
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

# novra_precompiled_headers(<kind> <target>...) gives the targets the header of <kind>:
#   plain        Qt-free code
#   plain_tests  Qt-free tests
#   qt_core      code that links Qt Core or Qt Gui, no widgets
#   qt_core_tests  their tests
#   widgets      Qt Widgets code
#   widgets_tests  their tests

# Only what most sources of a kind include anyway: a header that the source would not have parsed makes it
# slower (the compiler still goes through the inline functions and templates of everything precompiled),
# which is why nlohmann/json, GoogleMock and Qt Test stay out.
set(NOVRA_PCH_STANDARD
  <algorithm> <cstdint> <functional> <memory> <optional> <string> <string_view> <vector>)
set(NOVRA_PCH_GOOGLETEST <gtest/gtest.h>)
set(NOVRA_PCH_QT_CORE <QObject> <QString>)
set(NOVRA_PCH_QT_WIDGETS
  <QHBoxLayout> <QLabel> <QPainter> <QPushButton> <QVBoxLayout> <QWidget>)

# novra_pch_kind(<kind> LIBS <lib>... HEADERS <header>...): the target that builds the header of <kind>.
function(novra_pch_kind kind)
  cmake_parse_arguments(A "" "" "LIBS;HEADERS" ${ARGN})
  set(target novra_pch_${kind})
  set(source ${CMAKE_BINARY_DIR}/placeholders/${target}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Builds the precompiled header its target shares with others.\n")
  endif()
  add_library(${target} STATIC EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${target} PRIVATE ${A_LIBS})
  target_precompile_headers(${target} PRIVATE ${A_HEADERS})
endfunction()

# Built only when a target uses them.
novra_pch_kind(plain
  HEADERS ${NOVRA_PCH_STANDARD})
novra_pch_kind(qt_core LIBS Qt6::Core
  HEADERS ${NOVRA_PCH_STANDARD} ${NOVRA_PCH_QT_CORE})
novra_pch_kind(widgets LIBS Qt6::Widgets
  HEADERS ${NOVRA_PCH_STANDARD} ${NOVRA_PCH_QT_CORE} ${NOVRA_PCH_QT_WIDGETS})
if(NOVRA_BUILD_TESTS)
  novra_pch_kind(plain_tests LIBS GTest::gtest
    HEADERS ${NOVRA_PCH_STANDARD} ${NOVRA_PCH_GOOGLETEST})
  novra_pch_kind(qt_core_tests LIBS Qt6::Core GTest::gtest
    HEADERS ${NOVRA_PCH_STANDARD} ${NOVRA_PCH_GOOGLETEST} ${NOVRA_PCH_QT_CORE})
  novra_pch_kind(widgets_tests LIBS Qt6::Widgets GTest::gtest
    HEADERS ${NOVRA_PCH_STANDARD} ${NOVRA_PCH_GOOGLETEST} ${NOVRA_PCH_QT_CORE} ${NOVRA_PCH_QT_WIDGETS})
endif()

# Also changes the kind of a target that has one.
function(novra_precompiled_headers kind)
  if(NOT TARGET novra_pch_${kind})
    message(FATAL_ERROR "novra_precompiled_headers: no kind ${kind}")
  endif()
  set_target_properties(${ARGN} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM novra_pch_${kind})
endfunction()
