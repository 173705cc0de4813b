import AppIntents
import AppKit

// The control's configuration (the chosen pattern) and its action: it hands
// the pattern's identifier to the host app through the run URL, leaving the
// app in the background.
struct RunZorvIntent: AppIntent, ControlConfigurationIntent {
  static let title: LocalizedStringResource = "Run Pattern"
  static let isDiscoverable = false

  @Parameter(title: "Pattern") var zorv: ZorvEntity?

  init() {}

  // The workspace's error is the only failure; it is passed on unchanged.
  func perform() async throws -> some IntentResult {
    guard let url = URL(string: String(ControlsLogic.runURL(ControlsLogic.OptionalEntity(zorv))))
    else { return .result() }
    let configuration = NSWorkspace.OpenConfiguration()
    configuration.activates = false
    try await URLOpening.current.open(url, configuration)
    return .result()
  }
}

// How the intent opens a URL: with the shared workspace, whose completion
// handler, on a thread of its own, resumes the waiting intent; or as a test
// has bound for the task it runs.
struct URLOpening: Sendable {
  let open: @Sendable (URL, NSWorkspace.OpenConfiguration) async throws -> Void

  static let workspace = URLOpening { url, configuration in
    try await withCheckedThrowingContinuation { (finished: CheckedContinuation<Void, any Error>) in
      NSWorkspace.shared.open(url, configuration: configuration) { _, error in
        if let error {
          finished.resume(throwing: error)
        } else {
          finished.resume()
        }
      }
    }
  }
  @TaskLocal static var current = workspace
}
