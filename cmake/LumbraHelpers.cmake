# lumbra_add_gtest(NAME <target> DIR <folder with *_test.cpp> LIBS <libraries> [ENV <VAR=value>...]
#                  [EXCLUDE <regex>] [INCLUDE <regex>])
# Builds one GoogleTest executable from every *.cpp in DIR (picked up again when files are added)
# and registers its tests with CTest.
function(lumbra_add_gtest)
  cmake_parse_arguments(T "" "NAME;DIR;INCLUDE;EXCLUDE" "LIBS;ENV" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(T_INCLUDE)
    list(FILTER _sources INCLUDE REGEX "${T_INCLUDE}")
  endif()
  if(T_EXCLUDE)
    list(FILTER _sources EXCLUDE REGEX "${T_EXCLUDE}")
  endif()
  if(NOT _sources)
    return()
  endif()
  add_executable(${T_NAME} ${_sources})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock
                                          Threads::Threads)
  target_compile_definitions(${T_NAME} PRIVATE LUMBRA_TEST_FIXTURES="${T_DIR}/fixtures"
                                               LUMBRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               LUMBRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  # gtest_discover_tests keeps only the first variable of an ENVIRONMENT list, so the variables
  # reach the tests (and their discovery) through "cmake -E env" instead.
  if(T_ENV)
    set_property(TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${T_ENV})
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60)
endfunction()

# lumbra_install_pkgconfig(<name>.pc.in) configures a pkg-config file into the build tree and
# installs it into <libdir>/pkgconfig. The template's prefix is @LUMBRA_PC_PREFIX@: relative to
# the installed file (${pcfiledir}), so the file is right for whatever --prefix the install is
# given; the Debian package writes its absolute /usr instead, which pkg-config recognises as a
# system folder.
function(lumbra_install_pkgconfig template)
  if(LUMBRA_PACKAGING)
    set(LUMBRA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  else()
    file(RELATIVE_PATH _to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
    string(REGEX REPLACE "/$" "" _to_prefix "${_to_prefix}")
    set(LUMBRA_PC_PREFIX "\${pcfiledir}/${_to_prefix}")
  endif()
  string(REGEX REPLACE "\\.in$" "" _name "${template}")
  configure_file(${template} ${PROJECT_BINARY_DIR}/${_name} @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${_name} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
