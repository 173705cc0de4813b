import AppIntents
import AppKit
import Foundation
import Synchronization
import Testing
@testable import ZorvsControls

// Opens nothing: records what the intent asks to open and reports `failure`
// for every request.
final class RecordingOpener: Sendable {
  struct Request: Equatable {
    let url: String
    let activates: Bool
  }

  private let requests = Mutex<[Request]>([])
  private let failure: (any Error & Sendable)?

  init(failing failure: (any Error & Sendable)? = nil) {
    self.failure = failure
  }

  var opened: [Request] { requests.withLock { $0 } }

  func use<T>(_ body: () async throws -> T) async rethrows -> T {
    try await URLOpening.$current.withValue(recording, operation: body)
  }

  private var recording: URLOpening {
    URLOpening { url, configuration in
      let request = Request(url: url.absoluteString, activates: configuration.activates)
      self.requests.withLock { $0.append(request) }
      if let failure = self.failure { throw failure }
    }
  }
}

struct LaunchFailed: Error, Equatable {
  let code: Int
}

@Suite struct RunZorvIntentTests {
  @Test(arguments: [
    (ZorvEntity?.none, "zorvs://run"),
    (entity("", "No identifier"), "zorvs://run"),
    (entity("abc123", "Plain"), "zorvs://run?id=abc123"),
    (entity("translate to french", "Spaced"), "zorvs://run?id=translate%20to%20french"),
    (entity("a&b=c", "Query characters"), "zorvs://run?id=a%26b%3Dc"),
  ])
  func opensTheRunURLInTheBackground(zorv: ZorvEntity?, url: String) async throws {
    let opener = RecordingOpener()
    try await opener.use { _ = try await intent(choosing: zorv).perform() }
    #expect(opener.opened == [.init(url: url, activates: false)])
    let sent = URLComponents(string: url)?.queryItems?.first { $0.name == "id" }?.value
    #expect(sent == zorv.map(\.identifier).flatMap { $0.isEmpty ? nil : $0 })
  }

  @Test func sendsThePatternEvenWhenTheIndexNoLongerHasIt() async throws {
    let container = try TemporaryContainer()
    try container.writeIndex(records: [#"{"id":"other","name":"Other"}"#])
    let opener = RecordingOpener()
    try await container.use {
      try await opener.use { _ = try await intent(choosing: entity("gone", "Gone")).perform() }
    }
    #expect(opener.opened.map(\.url) == ["zorvs://run?id=gone"])
  }

  @Test func failsWithTheOpeningsErrorUnchanged() async throws {
    let opener = RecordingOpener(failing: LaunchFailed(code: -10814))
    await #expect(throws: LaunchFailed(code: -10814)) {
      try await opener.use { _ = try await intent(choosing: entity("p", "P")).perform() }
    }
    #expect(opener.opened.count == 1)
  }
}

// The stand-ins let these tests read back the intent's texts and what the
// workspace itself reports, which Apple's frameworks do not.
#if canImport(FoundationStandIn)
@_spi(StandIn) import FoundationStandIn

@Suite struct RunZorvIntentStandInTests {
  @Test func isTheControlsIntentOnly() {
    #expect(RunZorvIntent.title.key == "Run Pattern")
    #expect(RunZorvIntent.isDiscoverable == false)
    let fresh = RunZorvIntent()
    #expect(fresh.$zorv.title.key == "Pattern")
    #expect(fresh.$zorv.defaultValue == nil)
    #expect(fresh.zorv == nil)
  }

  // Without an opening of its own, the intent asks the workspace, and fails
  // with what the workspace reports when no application handles the URL.
  @Test func opensWithTheWorkspaceAndPassesItsErrorOn() async {
    await #expect(throws: (any Error).self) {
      _ = try await intent(choosing: entity("p", "P")).perform()
    }
  }
}
#endif
