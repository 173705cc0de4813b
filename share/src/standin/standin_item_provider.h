// An item provider of the stand-in platform: it conforms to the types it
// lists (and their ancestors) and offers a fixed item per representation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "share/src/item_provider.h"
#include "share/src/standin/completion_threads.h"

namespace zorvs::share::standin {

struct Representation {
  std::string type_identifier;
  LoadedItem item;
  // The item is a file URL, handed over as a temporary copy of that file
  // which is removed as soon as the completion handler returns: Foundation
  // does so with file representations, and promises nothing either way for
  // items loaded as file URLs.
  bool temporary_copy = false;
};

class StandinItemProvider final : public ItemProvider {
 public:
  StandinItemProvider(std::vector<std::string> conforms,
                      std::vector<Representation> representations, CompletionThreads& threads)
      : conforms_(std::move(conforms)),
        representations_(std::move(representations)),
        threads_(threads) {}

  bool has_item_conforming_to(std::string_view type_identifier) const override;

  // Delivers representation_for(type_identifier) on another thread.
  void load_item(std::string_view type_identifier, Completion<LoadedItem> done) override;

  // The representation registered under `type_identifier`, else the first one
  // whose type conforms to it (loading "public.image" finds a "public.png"),
  // else one delivering a load error.
  Representation representation_for(std::string_view type_identifier) const;
  LoadedItem item_for(std::string_view type_identifier) const {
    return representation_for(type_identifier).item;
  }

 private:
  std::vector<std::string> conforms_;
  std::vector<Representation> representations_;
  CompletionThreads& threads_;
};

// Calls `done` with what `representation` delivers, on the calling thread.
// A temporary copy lies in a directory of its own under the system's
// temporary directory, under the file's own name, and is gone with that
// directory once `done` has returned; when it cannot be made, the load
// reports an error.
void deliver(Completion<LoadedItem> done, const Representation& representation);

}  // namespace zorvs::share::standin
