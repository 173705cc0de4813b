/*
 * Exposes the controls logic to the Swift side as free functions. Each call wraps the container
 * path that Swift found in a GivenContainer and passes it to ZorvEntityQuery, zorvControlValue or
 * RunZorvIntent. Every object is built again for each call, so nothing is kept between calls.
 */
#include "controls/swift-facade/controls_facade.h"

#include "controls/src/platform.h"
#include "regular-file/regular_file.h"
#include "controls/src/run_zorv_intent.h"
#include "controls/src/zorv_control.h"
#include "controls/src/zorv_entity_query.h"
#include "host_contract.h"

namespace zorvs::controls::facade {
namespace {

// The container the Swift side found, read with plain file calls (the
// sandbox lets the extension into its group's container).
class GivenContainer : public ContainerFiles {
 public:
  // An absent path leaves path_ empty, and containerURL then reports no container.
  explicit GivenContainer(const OptionalString& path) {
    if (path) path_ = std::filesystem::path(*path);
  }

  // The group identifier is ignored: the one path Swift gave is returned for any group.
  std::optional<std::filesystem::path> containerURL(std::string_view) const override {
    return path_;
  }

  std::optional<std::string> readWholeFile(const std::filesystem::path& path) const override {
    return files::read_regular_file(path.string());
  }

 private:
  std::optional<std::filesystem::path> path_;
};

}  // namespace

std::string appGroupIdentifier() { return std::string(host::kAppGroupIdentifier); }

std::string controlKind() { return ZorvControl::kind(); }

// The GivenContainer is a temporary that lasts until the call returns.
Entities suggestedEntities(const OptionalString& container) {
  return ZorvEntityQuery().suggestedEntities(GivenContainer(container));
}

Entities entitiesMatching(const OptionalString& container, const std::string& text) {
  return ZorvEntityQuery().entitiesMatching(GivenContainer(container), text);
}

ZorvControlValue controlValue(const OptionalString& container, const OptionalEntity& zorv,
                              const std::string& placeholderName) {
  ZorvControlValue value = zorvControlValue(RunZorvIntent{zorv}, GivenContainer(container));
  // With no entity, the name computed for the control is replaced by the caller's placeholder.
  // Every other field stays as zorvControlValue gave it.
  if (!zorv) value.name = placeholderName;
  return value;
}

ZorvTileLabel tileLabel(const std::string& name, const ZorvIconDescriptor& icon) {
  return zorvTileLabel(name, icon);
}

std::string runURL(const OptionalEntity& zorv) { return RunZorvIntent{zorv}.runURL(); }

}  // namespace zorvs::controls::facade
