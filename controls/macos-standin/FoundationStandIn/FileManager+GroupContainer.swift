// The app-group container lookup of Foundation on macOS, which Foundation on
// Linux lacks. Like macOS, it gives a URL of the usual form for any group.

import Foundation

extension FileManager {
  public func containerURL(forSecurityApplicationGroupIdentifier groupIdentifier: String) -> URL? {
    URL(fileURLWithPath: NSHomeDirectory())
      .appendingPathComponent("Library/Group Containers")
      .appendingPathComponent(groupIdentifier)
  }
}
