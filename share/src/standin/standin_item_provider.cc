/*
 * Serves shared items from fixed lists. has_item_conforming_to answers from the provider's type
 * list. load_item chooses a representation on the calling thread and hands it to deliver on one of
 * the CompletionThreads. deliver passes the item on unchanged, unless it is marked for a temporary
 * copy. In that case it copies the file into a fresh directory and calls the completion with the
 * copy's file URL. The directory is removed when deliver returns.
 */
#include "share/src/standin/standin_item_provider.h"

#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "share/src/standin/type_conformance.h"
#include "share/src/standin/url_parsing.h"

namespace zorvs::share::standin {
namespace {

namespace fs = std::filesystem;

// A copy of a file in a new temporary directory, removed with it when the
// object ends.
class TemporaryCopy {
 public:
  // mkdtemp rewrites the XXXXXX in place, so afterwards pattern names the created directory. On
  // any failure path_ stays empty.
  explicit TemporaryCopy(const std::string& original) {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "zorvs-share-copy-XXXXXX").string();
    if (ec || !::mkdtemp(pattern.data())) return;
    directory_ = pattern;
    fs::path copy = directory_ / fs::path(original).filename();
    if (fs::copy_file(original, copy, ec)) path_ = copy.string();
  }
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;
  // The directory is removed even when copy_file failed, since it may exist without the file.
  ~TemporaryCopy() {
    std::error_code ignored;
    if (!directory_.empty()) fs::remove_all(directory_, ignored);
  }

  // Nothing when no copy could be made.
  const std::optional<std::string>& path() const { return path_; }

 private:
  fs::path directory_;
  std::optional<std::string> path_;
};

}  // namespace

bool StandinItemProvider::has_item_conforming_to(std::string_view type_identifier) const {
  for (const std::string& type : conforms_) {
    if (type_conforms_to(type, type_identifier)) return true;
  }
  return false;
}

void StandinItemProvider::load_item(std::string_view type_identifier, Completion<LoadedItem> done) {
  threads_.run(
      [done = std::move(done), representation = representation_for(type_identifier)]() mutable {
        deliver(std::move(done), representation);
      });
}

Representation StandinItemProvider::representation_for(std::string_view type_identifier) const {
  // An exact match beats an earlier conforming one. With public.png listed before public.image,
  // loading public.image gives the second.
  for (const Representation& representation : representations_) {
    if (representation.type_identifier == type_identifier) return representation;
  }
  for (const Representation& representation : representations_) {
    if (type_conforms_to(representation.type_identifier, type_identifier)) return representation;
  }
  return {std::string(type_identifier),
          LoadError{"no representation conforms to " + std::string(type_identifier)}};
}

void deliver(Completion<LoadedItem> done, const Representation& representation) {
  const Url* file = std::get_if<Url>(&representation.item);
  if (!representation.temporary_copy || !file || !file->file_path) {
    done(representation.item);
    return;
  }
  TemporaryCopy copy(*file->file_path);
  if (!copy.path()) {
    done(LoadError{"no temporary copy of " + *file->file_path});
    return;
  }
  // copy is still alive during this call. It is destroyed when deliver returns, which removes the
  // file the URL names.
  done(file_url(*copy.path()));
}

}  // namespace zorvs::share::standin
