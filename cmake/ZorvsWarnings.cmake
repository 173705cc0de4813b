# Every target of the project gets the same warning set; warnings stay at zero.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(ZORVS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# zorvs_test(name SOURCES ... LIBS ...): one GoogleTest executable registered
# with CTest, each test labelled with the executable's name. In a cross build
# the tests start the programs they run under the same emulator as CTest runs
# them.
function(zorvs_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  # Multi-configuration generators (Xcode) put the programs in bin/<config>;
  # the tests are discovered after the build, which knows the configuration.
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  set(bin_dir ${PROJECT_BINARY_DIR}/bin$<$<BOOL:${multi_config}>:/$<CONFIG>>)
  set(properties ENVIRONMENT "ZORVS_BIN_DIR=${bin_dir}" LABELS ${name})
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    # A second variable of its own: a list in ENVIRONMENT would not survive
    # test discovery.
    list(APPEND properties ENVIRONMENT_MODIFICATION "ZORVS_TEST_EMULATOR=set:${emulator}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
