@testable import ZorvsControls

// A pattern as the system keeps it with a control.
func entity(
  _ identifier: String, _ name: String, subtitle: String? = nil, iconKind: String? = nil,
  iconValue: String? = nil
) -> ZorvEntity {
  let entity = ZorvEntity()
  entity.identifier = identifier
  entity.name = name
  entity.subtitle = subtitle
  entity.iconKind = iconKind
  entity.iconValue = iconValue
  return entity
}

// The control's configuration with `zorv` chosen.
func intent(choosing zorv: ZorvEntity?) -> RunZorvIntent {
  let intent = RunZorvIntent()
  intent.zorv = zorv
  return intent
}
