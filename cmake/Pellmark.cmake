# Shared build helpers: warning flags, sanitizers, engine libraries and their layers.

set(PMK_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(PMK_WERROR)
  list(APPEND PMK_WARNINGS -Werror)
endif()

if(PMK_SANITIZE STREQUAL "asan")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(PMK_SANITIZE STREQUAL "tsan")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT PMK_SANITIZE STREQUAL "")
  message(FATAL_ERROR "PMK_SANITIZE must be asan, tsan or empty")
endif()

# lld links an executable in a third of GNU ld's time; a build has some forty to link.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld PMK_HAVE_LLD)
if(PMK_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Every engine library, as "name|folder|used libraries" records for the layer check.
set_property(GLOBAL PROPERTY PMK_ENGINE_LIBS "")
set_property(GLOBAL PROPERTY PMK_ENGINE_RECORDS "")

# Engine files are compiled eight to a translation unit: a unit's headers are
# parsed and its templates instantiated once, which took two thirds of the
# engine's compile (on two cores the build is most of CI). Files whose
# file-local names clash with a neighbour's keep a unit of their own, listed
# in cmake/EngineUnityAlone.cmake (0 or 1: no batches).
set(PMK_ENGINE_UNITY 8 CACHE STRING "Engine files compiled together in one unit")
include(${CMAKE_CURRENT_LIST_DIR}/EngineUnityAlone.cmake)

function(pmk_engine_unity name)
  if(NOT PMK_ENGINE_UNITY GREATER 1)
    return()
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${PMK_ENGINE_UNITY})
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    if(relative IN_LIST PMK_ENGINE_UNITY_ALONE)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# pmk_add_library(NAME [EXCLUDE regex...] [USES engine-lib...] [LIBS external...])
# A static library from every .cpp under the calling folder. USES names the
# engine libraries its files include; the layer check holds it to them.
function(pmk_add_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;USES;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    pmk_engine_unity(${name} ${srcs})
  else()
    add_library(${name} INTERFACE)
  endif()
  if(srcs)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${PMK_WARNINGS})
    target_link_libraries(${name} PUBLIC Threads::Threads ${CMAKE_DL_LIBS} ${ARG_USES} ${ARG_LIBS})
  else()
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_USES} ${ARG_LIBS})
  endif()
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  list(JOIN ARG_USES "," uses)
  set_property(GLOBAL APPEND PROPERTY PMK_ENGINE_LIBS ${name})
  set_property(GLOBAL APPEND PROPERTY PMK_ENGINE_RECORDS "${name}|${folder}|${uses}")
endfunction()

# Links every engine library into an executable; each brings what it uses.
function(pmk_link_engine target)
  get_property(libs GLOBAL PROPERTY PMK_ENGINE_LIBS)
  target_link_libraries(${target} PRIVATE ${libs})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${PMK_WARNINGS})
endfunction()

# Writes the layer order and the libraries for the layer check, and links each
# library whole into a shared object that may leave nothing undefined: a symbol
# taken from a library it does not declare fails the build.
function(pmk_finish_layers)
  get_property(records GLOBAL PROPERTY PMK_ENGINE_RECORDS)
  set(text "")
  set(index 0)
  foreach(layer IN LISTS PMK_LAYERS)
    string(APPEND text "layer ${index} ${layer}\n")
    math(EXPR index "${index} + 1")
  endforeach()
  foreach(record IN LISTS records)
    string(REPLACE "|" " " line "${record}")
    string(APPEND text "lib ${line}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${text}")

  if(PMK_SANITIZE STREQUAL "" AND NOT PMK_FUZZ)
    get_property(libs GLOBAL PROPERTY PMK_ENGINE_LIBS)
    # Written only when it differs, so configuring again relinks nothing.
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/link_check.cpp CONTENT "// Empty: the library under check brings everything.\n")
    foreach(lib IN LISTS libs)
      get_target_property(type ${lib} TYPE)
      if(NOT type STREQUAL "STATIC_LIBRARY")
        continue()
      endif()
      add_library(link_check_${lib} SHARED ${CMAKE_BINARY_DIR}/link_check.cpp)
      target_link_libraries(link_check_${lib} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
      target_link_options(link_check_${lib} PRIVATE -Wl,--no-undefined)
      set_target_properties(link_check_${lib} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link_check)
    endforeach()
  endif()
endfunction()

# Fuzz builds instrument the whole engine for coverage; the targets add the driver.
# Without the coverage the targets still run (as the test suite's seconds-long
# smoke runs do), blind but a quarter cheaper to build.
if(PMK_FUZZ AND PMK_FUZZ_COVERAGE)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
