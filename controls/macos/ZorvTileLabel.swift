import CxxStdlib
import SwiftUI
import ZorvsControlsLogic

// The tile's label: the title shown as it is, and the icon the logic chose.
@MainActor @ViewBuilder
func zorvTileLabel(name: String, icon: ZorvIconDescriptor) -> some View {
  let label = ControlsLogic.tileLabel(std.string(name), icon)
  let title = String(label.title)
  switch ZorvTileIcon(label.icon) {
  case .systemSymbol(let symbol):
    Label { Text(title) } icon: { Image(systemName: symbol) }
  case .characters(let characters):
    Label { Text(title) } icon: { Text(characters) }
  case .imageResource(let resource):
    Label(title, image: resource)
  }
}

// How the tile's icon is drawn.
enum ZorvTileIcon: Equatable {
  case systemSymbol(String)
  // As text, so that an emoji is drawn as a character.
  case characters(String)
  // One of the extension's own image resources.
  case imageResource(String)

  init(_ picture: zorvs.controls.ZorvPicture) {
    let value = String(picture.value)
    switch picture.kind {
    case .systemSymbol: self = .systemSymbol(value)
    case .text: self = .characters(value)
    default: self = .imageResource(value)
    }
  }
}
