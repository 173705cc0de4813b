# The Swift extension's code and its tests outside Xcode: on a Mac against
# Apple's frameworks, elsewhere against stand-ins of them. The code compiles
# with warnings as errors; the tests run over real index files.
set(CONTROLS_SWIFT_MODULES ${CMAKE_CURRENT_BINARY_DIR}/swift-modules)

# Swift takes none of the C++ warning options the project sets everywhere.
function(controls_swift_target target)
  set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS "")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    set_target_properties(${target} PROPERTIES Swift_MODULE_DIRECTORY ${CONTROLS_SWIFT_MODULES})
  endif()
  target_compile_options(${target} PRIVATE
    -swift-version 6 -warnings-as-errors
    # One compile per module; the driver loses its temporary module files
    # when it rebuilds an executable incrementally.
    -wmo
    "SHELL:-I ${CONTROLS_SWIFT_MODULES}"
    -cxx-interoperability-mode=default
    "SHELL:-I ${CMAKE_CURRENT_SOURCE_DIR}/swift-facade"
    "SHELL:-Xcc -std=c++20" "SHELL:-Xcc -I${PROJECT_SOURCE_DIR}")
endfunction()

if(APPLE)
  # Swift Testing comes with Xcode, beside the SDK rather than in it.
  execute_process(COMMAND xcrun --sdk macosx --show-sdk-platform-path
    OUTPUT_VARIABLE controls_platform OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "ZORVS_SWIFT: xcrun finds no macOS platform; install Xcode")
  endif()
  set(CONTROLS_TESTING_FRAMEWORKS ${controls_platform}/Developer/Library/Frameworks)
  set(controls_frameworks "")  # imported frameworks link themselves
else()
  include(${CMAKE_CURRENT_SOURCE_DIR}/macos-standin/StandIn.cmake)
  set(controls_frameworks AppIntents AppKit SwiftUI WidgetKit)
endif()

# The extension's code as a library for the tests (module ZorvsControls; the
# target name ZorvsControls is the bundle's, in the Xcode build) ...
add_library(zorvs_controls_swift STATIC ${CONTROLS_SWIFT_SOURCES})
set_target_properties(zorvs_controls_swift PROPERTIES Swift_MODULE_NAME ZorvsControls)
controls_swift_target(zorvs_controls_swift)
target_compile_options(zorvs_controls_swift PRIVATE -enable-testing)
target_link_libraries(zorvs_controls_swift PUBLIC ${controls_frameworks} zorvs_controls_facade)

# ... and as the extension's executable, entry included, so that the whole
# of it compiles as Xcode compiles it. Nothing runs it.
add_executable(zorvs-controls-extension ${CONTROLS_SWIFT_SOURCES} ${CONTROLS_SWIFT_ENTRY})
controls_swift_target(zorvs-controls-extension)
set_target_properties(zorvs-controls-extension PROPERTIES Swift_MODULE_NAME ZorvsControls)
target_compile_options(zorvs-controls-extension PRIVATE -parse-as-library)
target_link_libraries(zorvs-controls-extension PRIVATE ${controls_frameworks} zorvs_controls_facade)

file(GLOB controls_swift_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/macos-tests/*.swift)
add_executable(controls_swift_test ${controls_swift_tests})
controls_swift_target(controls_swift_test)
target_compile_options(controls_swift_test PRIVATE -parse-as-library)
target_link_libraries(controls_swift_test PRIVATE zorvs_controls_swift)
set_target_properties(controls_swift_test PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
if(APPLE)
  target_compile_options(controls_swift_test PRIVATE "SHELL:-F ${CONTROLS_TESTING_FRAMEWORKS}")
  target_link_options(controls_swift_test PRIVATE
    "SHELL:-F ${CONTROLS_TESTING_FRAMEWORKS}"
    "SHELL:-Xlinker -rpath -Xlinker ${CONTROLS_TESTING_FRAMEWORKS}")
endif()
add_test(NAME controls_swift_test COMMAND controls_swift_test)
