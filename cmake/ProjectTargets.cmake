# Sources of a folder: every .cpp but its tests (*_test.cpp) and program entry points (*_main.cpp).
function(folder_sources out)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER all EXCLUDE REGEX "(_test|_main)\\.cpp$")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# One GoogleTest program from the folder's *_test.cpp files (less those matching EXCLUDE).
function(folder_tests name)
  if(NOT PALVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "EXCLUDE" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(T_EXCLUDE)
    list(FILTER tests EXCLUDE REGEX "${T_EXCLUDE}")
  endif()
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${tests})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# Sources on the output path, which runs for every byte a session shows: they
# keep -O2 where the rest of the door is built for size (see the top CMakeLists.txt).
function(output_path_sources)
  if(NOT PALVANE_SPEED_OPTION)
    return()
  endif()
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE files)
  set_property(SOURCE ${files} DIRECTORY ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}
               APPEND PROPERTY COMPILE_OPTIONS ${PALVANE_SPEED_OPTION})
endfunction()
