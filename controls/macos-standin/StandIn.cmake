# Stand-ins of Apple's frameworks, for machines without them: modules that
# declare the part of the frameworks the extension uses, exactly as the
# frameworks do.
set(CONTROLS_STANDIN_DIR ${CMAKE_CURRENT_SOURCE_DIR}/macos-standin)

function(controls_standin module)
  file(GLOB sources CONFIGURE_DEPENDS ${CONTROLS_STANDIN_DIR}/${module}/*.swift)
  add_library(${module} STATIC ${sources})
  controls_swift_target(${module})
  target_link_libraries(${module} PUBLIC ${ARGN})
endfunction()

controls_standin(FoundationStandIn)
controls_standin(AppKit FoundationStandIn)
controls_standin(AppIntents FoundationStandIn)
controls_standin(SwiftUI)
controls_standin(WidgetKit AppIntents SwiftUI)

