# novra_library(<target> DIRS <dir>... [EXCLUDE <regex>] [ONLY <regex>] [LIBS <lib>...] [QT] [GUI]
#               [TEST_SHARDS <n>])
#
# One static library per layer from every *.cpp below DIRS (those matching ONLY, when given, and not
# EXCLUDE), and, when tests are built, one test executable <target>_tests from every *_test.cpp among
# them, registered with CTest. QT runs Qt's meta-object compiler and resource compiler on the target,
# and its tests start from an entry point that creates the QCoreApplication; GUI does the same with a
# QApplication. The library and its tests compile in batches (NovraUnity.cmake). TEST_SHARDS splits a
# long test program into that many CTest tests that run side by side (novra_add_gtests).
function(novra_library target)
  cmake_parse_arguments(A "QT;GUI" "EXCLUDE;ONLY;TEST_SHARDS" "DIRS;LIBS" ${ARGN})
  set(sources)
  set(tests)
  foreach(dir IN LISTS A_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    if(A_QT OR A_GUI)
      # Qt layers list their headers too, so the meta-object compiler always sees a new Q_OBJECT header.
      file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
      list(APPEND found ${headers})
    endif()
    foreach(file IN LISTS found)
      if(A_EXCLUDE AND file MATCHES "${A_EXCLUDE}")
        continue()
      endif()
      if(A_ONLY AND NOT file MATCHES "${A_ONLY}")
        continue()
      endif()
      if(file MATCHES "_test\\.cpp$" OR file MATCHES "_test[a-z_]*\\.h$")
        list(APPEND tests ${file})
      else()
        list(APPEND sources ${file})
      endif()
    endforeach()
  endforeach()
  if(NOT sources)
    set(placeholder ${CMAKE_BINARY_DIR}/placeholders/${target}.cpp)
    file(WRITE ${placeholder} "// ${target} has no sources yet.\n")
    set(sources ${placeholder})
  endif()
  add_library(${target} STATIC ${sources})
  novra_unity_build(${target} ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${A_LIBS})
  if(A_QT OR A_GUI)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
    # Ninja reruns the meta-object compiler only for the files it saw last time; its settings file changes
    # when a configure finds a new header, so depending on it makes a new Q_OBJECT header count.
    set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS
      ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_autogen.dir/AutogenInfo.json)
  endif()

  if(NOVRA_BUILD_TESTS AND tests)
    add_executable(${target}_tests ${tests})
    set(entry novra_test_main)
    if(A_GUI)
      set(entry novra_test_main_gui)
    elseif(A_QT)
      set(entry novra_test_main_core)
    endif()
    if(A_QT OR A_GUI)
      set_target_properties(${target}_tests PROPERTIES AUTOMOC ON AUTORCC ON)
    endif()
    target_link_libraries(${target}_tests PRIVATE ${target} novra_test_support ${entry})
    novra_test_program(${target}_tests GTEST)
    novra_unity_build(${target}_tests ${tests})
    novra_add_gtests(${target}_tests SHARDS ${A_TEST_SHARDS})
  endif()
endfunction()
