// The share request: NSExtensionContext behind the logic's ExtensionContext.
#pragma once

#import <Foundation/Foundation.h>

#include <vector>

#include "share/src/extension_context.h"

NS_ASSUME_NONNULL_BEGIN

namespace zorvs::share::macos {

// Only the extension runtime can make an NSExtensionContext with items, so
// the context is taken apart where it is met: its input items, and how its
// request is completed.
class MacContext final : public ExtensionContext {
 public:
  // Takes `input_items` as they are now: each NSExtensionItem with its
  // title, content text and attachments, anything else as foreign.
  // `complete` completes the request.
  MacContext(NSArray* input_items, void (^complete)(void));
  // The request of `context`, completed with no items.
  explicit MacContext(NSExtensionContext* context);

  const std::vector<InputItem>& input_items() const override { return items_; }
  void complete_request() override { complete_(); }

 private:
  void (^complete_)(void);
  std::vector<InputItem> items_;
};

}  // namespace zorvs::share::macos

NS_ASSUME_NONNULL_END
