# Shared build helpers: warning flags, sanitizers, and globbing folder targets.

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

# Every engine library built so far; executables link them all as one group,
# since subsystems call each other in both directions.
set_property(GLOBAL PROPERTY PMK_ENGINE_LIBS "")

# pmk_add_library(NAME [EXCLUDE regex...] [LIBS external...])
# A static library from every .cpp under the calling folder.
function(pmk_add_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${PMK_WARNINGS})
  target_link_libraries(${name} PUBLIC Threads::Threads ${CMAKE_DL_LIBS} ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY PMK_ENGINE_LIBS ${name})
endfunction()

# Links every engine library into an executable, rescanning for the cycles
# between subsystems.
function(pmk_link_engine target)
  get_property(libs GLOBAL PROPERTY PMK_ENGINE_LIBS)
  if(libs)
    list(JOIN libs "," joined)
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${joined}>")
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${PMK_WARNINGS})
endfunction()

# Fuzz builds instrument the whole engine for coverage; the targets add the driver.
if(PMK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
