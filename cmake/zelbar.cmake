# zelbar_library(<name> [PUBLIC <libs...>] [PRIVATE <libs...>] [DIRS <dirs...>]):
# a library of every .cpp in the calling folder (and the extra
# folders given in DIRS). PUBLIC are the libraries its headers include,
# PRIVATE those only its sources use (link-only for its users): a library
# declares every library it includes, and only those.
function(zelbar_library name)
  cmake_parse_arguments(Z "" "" "PUBLIC;PRIVATE;DIRS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(d ${Z_DIRS})
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${more})
  endforeach()
  if(srcs)
    add_library(${name} ${ZELBAR_LIBRARY_TYPE} ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${Z_PUBLIC} PRIVATE ${Z_PRIVATE})
  else()
    # A folder whose sources have not landed yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${Z_PUBLIC} ${Z_PRIVATE})
  endif()
endfunction()

# zelbar_tests(<lib> [DEPS <libs...>]): one test program per *_test.cpp in
# the calling folder, linked with <lib> (and the libraries in DEPS a test
# drives it through), the test-support library and GoogleTest; the cases are
# registered with CTest.
function(zelbar_tests lib)
  cmake_parse_arguments(Z "" "" "DEPS" ${ARGN})
  set(libs ${lib} ${Z_DEPS} pruebas_soporte)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_support.cpp)
  # The folder's support code is compiled once and linked into every program.
  if(helpers)
    add_library(${lib}_test_support STATIC ${helpers})
    target_link_libraries(${lib}_test_support PUBLIC ${libs} GTest::gtest GTest::gmock Threads::Threads)
    target_compile_definitions(${lib}_test_support PUBLIC ZELBAR_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  endif()
  foreach(t ${tests})
    get_filename_component(base ${t} NAME_WE)
    set(exe ${lib}_${base})
    add_executable(${exe} ${t})
    if(helpers)
      target_link_libraries(${exe} PRIVATE ${lib}_test_support)
    endif()
    target_link_libraries(${exe} PRIVATE ${libs} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    target_compile_definitions(${exe} PRIVATE ZELBAR_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()
