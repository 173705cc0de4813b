/*
 * Tests how the provider chooses a representation, that a load comes back through the run loop,
 * and how long a temporary copy lives. Each test builds a StandinItemProvider with its own
 * CompletionThreads and drives loads through load_item and a RunLoop.
 */
#include "share/src/standin/standin_item_provider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "share/src/run_loop.h"
#include "share/src/standin/url_parsing.h"
#include "share/src/testing/temporary_directory.h"

namespace zorvs::share::standin {
namespace {

TEST(StandinItemProvider, LoadsTheExactRepresentationElseTheFirstConformingOne) {
  CompletionThreads threads;
  // The conformance list and the representations are separate. has_item_conforming_to reads only
  // the first, item_for only the second.
  StandinItemProvider provider({"public.png", "public.plain-text"},
                               {{"public.png", Bytes{1}},
                                {"public.image", Bytes{2}},
                                {"public.utf8-plain-text", std::string("text")}},
                               threads);
  EXPECT_TRUE(provider.has_item_conforming_to("public.image"));
  EXPECT_TRUE(provider.has_item_conforming_to("public.text"));
  EXPECT_FALSE(provider.has_item_conforming_to("public.url"));
  // public.image is registered exactly, so it wins over public.png, which comes first and merely
  // conforms.
  EXPECT_EQ(std::get<Bytes>(provider.item_for("public.image")), Bytes{2});
  // There is no exact public.data, so the first conforming representation, public.png, is taken.
  EXPECT_EQ(std::get<Bytes>(provider.item_for("public.data")), Bytes{1});
  EXPECT_EQ(std::get<std::string>(provider.item_for("public.plain-text")), "text");
  // A type that nothing conforms to gives a LoadError item rather than no item.
  EXPECT_TRUE(std::holds_alternative<LoadError>(provider.item_for("public.url")));
}

Task<> load_once(MainExecutor& executor, ItemProvider& provider, LoadedItem& out) {
  out = co_await load_item(executor, provider, "public.plain-text");
}

TEST(StandinItemProvider, DeliversALoadBackOnTheMainExecutor) {
  RunLoop loop;
  CompletionThreads threads;
  StandinItemProvider provider({"public.plain-text"}, {{"public.plain-text", std::string("hi")}},
                               threads);
  LoadedItem item;
  // run returns only once the task has ended, so item is set before it is read.
  loop.run(load_once(loop, provider, item));
  EXPECT_EQ(std::get<std::string>(item), "hi");
}

// A temporary copy lies under the file's own name while the completion
// handler runs, and is gone once it has returned; the original stays.
TEST(StandinItemProvider, RemovesATemporaryCopyOnceTheCompletionHasReturned) {
  testing::TemporaryDirectory directory("zorvs-share-copy-test");
  std::string original = (directory.path() / "Photo.JPG").string();
  std::ofstream(original) << "jpeg";
  RunLoop loop;
  std::optional<std::string> copy;
  bool readable_during_delivery = false;
  {
    // Destroying these threads at the end of the block waits for delivery, so the removal after
    // the handler has happened before the filesystem is checked.
    CompletionThreads threads;
    StandinItemProvider provider({"public.image"}, {{"public.image", file_url(original), true}},
                                 threads);
    auto load = [&]() -> Task<> {
      // The handler sees the copy while it still exists, so it records the path and checks the
      // file there.
      co_await load_item(loop, provider, "public.image", [&](LoadedItem& delivered) {
        copy = std::get<Url>(delivered).file_path;
        readable_during_delivery = copy && std::filesystem::is_regular_file(*copy);
      });
    };
    loop.run(load());
  }  // the delivering thread has ended
  ASSERT_TRUE(copy);
  EXPECT_NE(*copy, original);
  EXPECT_EQ(std::filesystem::path(*copy).filename(), "Photo.JPG");
  EXPECT_TRUE(readable_during_delivery);
  // Both the copy and its own directory must be gone, while the original is left in place.
  EXPECT_FALSE(std::filesystem::exists(*copy));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(*copy).parent_path()));
  EXPECT_TRUE(std::filesystem::exists(original));
}

}  // namespace
}  // namespace zorvs::share::standin
