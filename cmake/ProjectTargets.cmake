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

# Sources a session runs only on the sysop's request or in the watch client,
# when the list is edited, or on the way out after an error. The door links
# them apart from the rest of its code (place_rare_code_apart), so that they
# share no page with what every session runs. Each is compiled without
# function sections, so that its own functions make one .text section that can
# be moved, while the templates and inline functions it shares with the rest
# keep sections of their own and stay with the rest.
function(rare_sources)
  if(PALVANE_SANITIZE)
    return()
  endif()
  foreach(name IN LISTS ARGN)
    set(file ${CMAKE_CURRENT_SOURCE_DIR}/${name})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "rare_sources: no ${file}")
    endif()
    set_property(SOURCE ${file} DIRECTORY ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}
                 APPEND PROPERTY COMPILE_OPTIONS -fno-function-sections)
    set_property(GLOBAL APPEND PROPERTY PALVANE_RARE_OBJECTS ${name}.o)
  endforeach()
endfunction()

# Links target with the rare sources' code, the C++ runtime's exception
# handling and demangler, and the parts of functions the compiler itself found
# unlikely, in a block of their own ahead of the rest: a linker script that
# adds one output section to the default layout.
function(place_rare_code_apart target)
  if(PALVANE_SANITIZE)
    return()
  endif()
  get_property(objects GLOBAL PROPERTY PALVANE_RARE_OBJECTS)
  set(inputs "")
  foreach(object IN LISTS objects)
    string(APPEND inputs "    *:${object}(.text .text.unlikely)\n")
  endforeach()
  foreach(object libstdc++.a:cp-demangle.o libstdc++.a:eh_personality.o libgcc_eh.a:unwind-dw2*.o)
    string(APPEND inputs "    *${object}(.text .text.*)\n")
  endforeach()
  string(APPEND inputs "    *(.text.unlikely .text.unlikely.*)\n")
  # A page boundary keeps the headers out of the executable segment. The
  # kernel maps a file's pages in aligned 64 KiB windows around each fault,
  # so the block starts and ends on such a boundary, and the segments are
  # aligned to it (the kernel then loads them at such an address): otherwise
  # a window holding both rare and everyday code maps the rare part too.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_rare_code.ld)
  file(CONFIGURE OUTPUT ${script} CONTENT
       "SECTIONS\n{\n  . = ALIGN(CONSTANT (MAXPAGESIZE));\n  .text.rare :\n  {\n${inputs}  }\n  . = ALIGN(CONSTANT (MAXPAGESIZE));\n}\nINSERT BEFORE .init;\n")
  target_link_options(${target} PRIVATE -Wl,-T,${script} -Wl,-z,max-page-size=0x10000)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
