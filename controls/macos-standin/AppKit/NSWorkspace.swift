// The part of AppKit's workspace that opens URLs. Like AppKit, it calls the
// completion handler on another thread. No application here handles any
// URL, so every open reports an error.

@_exported import Foundation
@_exported import FoundationStandIn

open class NSWorkspace {
  // The stand-in keeps no state, so any instance serves as the shared one.
  open class var shared: NSWorkspace { NSWorkspace() }

  open func open(
    _ url: URL, configuration: NSWorkspace.OpenConfiguration,
    completionHandler: (@Sendable (NSRunningApplication?, (any Error)?) -> Void)? = nil
  ) {
    DispatchQueue.global().async {
      completionHandler?(nil, NoApplication())
    }
  }

  open class OpenConfiguration {
    open var activates: Bool = true

    public init() {}
  }
}

// What an open reports: no application handles the URL.
struct NoApplication: Error {}
