// Stand-in for <Foundation/Foundation.h>, so that PlavikShare's macOS code
// compiles on machines without Apple's SDK. It declares only what that code
// uses, each declaration as Foundation's own headers give it; it implements
// nothing and is never linked. On a Mac the SDK's header is used instead.
#pragma once

// Language and runtime basics, as <objc/objc.h> and the SDK's macro headers
// provide them on Apple silicon.
typedef bool BOOL;
#define YES __objc_yes
#define NO __objc_no
// Because nil is nullptr, code using this header must be compiled where nullptr exists, as in
// Objective-C++.
#define nil nullptr
typedef unsigned long NSUInteger;

// Darwin's <sys/cdefs.h> keeps the older spellings of nullability.
#define __nullable _Nullable
#define __null_unspecified _Null_unspecified

#define NS_ASSUME_NONNULL_BEGIN _Pragma("clang assume_nonnull begin")
#define NS_ASSUME_NONNULL_END _Pragma("clang assume_nonnull end")
// The arguments are dropped, so these only open and close a nonnull region. No sendability
// checking is applied.
#define NS_HEADER_AUDIT_BEGIN(...) NS_ASSUME_NONNULL_BEGIN
#define NS_HEADER_AUDIT_END(...) NS_ASSUME_NONNULL_END
#define NS_DESIGNATED_INITIALIZER __attribute__((objc_designated_initializer))
#define NS_SWIFT_SENDABLE
#define NS_NONATOMIC_IOSONLY
#define NS_TYPED_EXTENSIBLE_ENUM
#define NS_RETURNS_INNER_POINTER __attribute__((objc_returns_inner_pointer))
// These expand to nothing, so declarations marked for newer systems draw no availability warnings.
#define NS_CLASS_AVAILABLE(mac, ios)
#define API_AVAILABLE(...)
// NS_ENUM first declares the enum with a fixed underlying type, then opens its body. For example,
// typedef NS_ENUM(long, Mode) { A } becomes typedef enum Mode : long Mode; enum Mode : long { A }.
#define NS_ENUM(type, name) \
  enum name : type name;    \
  enum name : type

NS_ASSUME_NONNULL_BEGIN

// Geometry, as <CoreGraphics/CGGeometry.h> and <Foundation/NSGeometry.h>
// give it on 64-bit machines.
typedef double CGFloat;
// Two doubles, as CGFloat is double here.
struct CGPoint {
  CGFloat x;
  CGFloat y;
};
typedef struct CGPoint CGPoint;
struct CGSize {
  CGFloat width;
  CGFloat height;
};
typedef struct CGSize CGSize;
struct CGRect {
  CGPoint origin;
  CGSize size;
};
typedef struct CGRect CGRect;
typedef CGRect NSRect;
// The fields are filled in argument order: NSMakeRect(1, 2, 30, 40) has its origin at (1, 2) and a
// size of 30 by 40.
static inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
  NSRect r;
  r.origin.x = x;
  r.origin.y = y;
  r.size.width = w;
  r.size.height = h;
  return r;
}

// NSError, NSCoder and NSBundle get no interface below, so they can be used only through pointers.
@class NSString, NSError, NSCoder, NSBundle;

// Both protocols are empty: conforming to them requires no methods.
@protocol NSCopying
@end
@protocol NSSecureCoding
@end

__attribute__((objc_root_class))
@interface NSObject
+ (instancetype)alloc;
- (instancetype)init;
+ (Class)class;
- (BOOL)isKindOfClass:(Class)aClass;
@end

// Strings, data, arrays and dictionaries.
typedef NSUInteger NSStringEncoding;
// An anonymous enum with NSStringEncoding as its underlying type, so the constant has that type.
enum : NSStringEncoding { NSUTF8StringEncoding = 4 };

@interface NSData : NSObject <NSCopying, NSSecureCoding>
@property (readonly) NSUInteger length;
// NS_RETURNS_INNER_POINTER tells ARC that the pointer lies inside the object, so the compiler
// keeps the NSData alive while the pointer is in use.
@property (readonly) const void *bytes NS_RETURNS_INNER_POINTER;
+ (instancetype)dataWithBytes:(nullable const void *)bytes length:(NSUInteger)length;
@end

@interface NSString : NSObject <NSCopying, NSSecureCoding>
- (nullable instancetype)initWithBytes:(const void *)bytes length:(NSUInteger)len encoding:(NSStringEncoding)encoding;
- (nullable NSData *)dataUsingEncoding:(NSStringEncoding)encoding;
@end

@interface NSAttributedString : NSObject <NSCopying, NSSecureCoding>
@property (readonly, copy) NSString *string;
@end

@interface NSArray<__covariant ObjectType> : NSObject <NSCopying, NSSecureCoding>
@property (readonly) NSUInteger count;
- (ObjectType)objectAtIndex:(NSUInteger)index;
+ (instancetype)array;
@end

@interface NSDictionary<__covariant KeyType, __covariant ObjectType> : NSObject <NSCopying, NSSecureCoding>
+ (instancetype)dictionary;
@end

// URLs.
@interface NSURL : NSObject <NSSecureCoding, NSCopying>
+ (nullable instancetype)URLWithString:(NSString *)URLString;
+ (nullable instancetype)URLWithString:(NSString *)URLString encodingInvalidCharacters:(BOOL)encodingInvalidCharacters API_AVAILABLE(macos(14.0), ios(17.0), watchos(10.0), tvos(17.0));
+ (NSURL *)URLWithDataRepresentation:(NSData *)data relativeToURL:(nullable NSURL *)baseURL API_AVAILABLE(macos(10.11), ios(9.0), watchos(2.0), tvos(9.0));
// These are declared nullable, so callers must be ready for nil.
@property (nullable, readonly, copy) NSString *absoluteString;
@property (nullable, readonly, copy) NSString *scheme;
@property (nullable, readonly, copy) NSString *path;
// The property is named fileURL but is read through the getter isFileURL.
@property (readonly, getter=isFileURL) BOOL fileURL;
// The C string belongs to the NSURL and is valid only while that object lives.
@property (readonly) const char *fileSystemRepresentation NS_RETURNS_INNER_POINTER API_AVAILABLE(macos(10.9), ios(7.0), watchos(2.0), tvos(9.0));
- (BOOL)startAccessingSecurityScopedResource API_AVAILABLE(macos(10.7), ios(8.0), watchos(2.0), tvos(9.0));
- (void)stopAccessingSecurityScopedResource API_AVAILABLE(macos(10.7), ios(8.0), watchos(2.0), tvos(9.0));
@property (nullable, readonly, copy) NSString *pathExtension;
@end

// The app-group container.
@interface NSFileManager : NSObject
+ (NSFileManager *)defaultManager;
- (nullable NSURL *)containerURLForSecurityApplicationGroupIdentifier:(NSString *)groupIdentifier API_AVAILABLE(macos(10.8), ios(7.0), watchos(2.0), tvos(9.0));
@end

// Random UUIDs.
API_AVAILABLE(macos(10.8), ios(6.0), watchos(2.0), tvos(9.0))
@interface NSUUID : NSObject <NSCopying, NSSecureCoding>
+ (instancetype)UUID;
@property (readonly, copy) NSString *UUIDString;
@end

NS_ASSUME_NONNULL_END

// The extension request: its attachments, its items and its context.
NS_HEADER_AUDIT_BEGIN(nullability, sendability)
typedef void (NS_SWIFT_SENDABLE ^NSItemProviderCompletionHandler)(__nullable __kindof id <NSSecureCoding> item, NSError * __null_unspecified error);

// In the completion handler, the item may be nil. Through __kindof it can be assigned to a pointer
// of any conforming class without a cast. The error's nullability is left unspecified.
API_AVAILABLE(macos(10.10), ios(8.0), watchos(2.0), tvos(9.0))
@interface NSItemProvider : NSObject <NSCopying>
- (BOOL)hasItemConformingToTypeIdentifier:(NSString *)typeIdentifier;
- (void)loadItemForTypeIdentifier:(NSString *)typeIdentifier options:(nullable NSDictionary *)options completionHandler:(nullable NSItemProviderCompletionHandler)completionHandler;
@end
NS_HEADER_AUDIT_END(nullability, sendability)

NS_ASSUME_NONNULL_BEGIN

@interface NSExtensionItem : NSObject<NSCopying, NSSecureCoding>
@property(nullable, copy, NS_NONATOMIC_IOSONLY) NSAttributedString *attributedTitle;
@property(nullable, copy, NS_NONATOMIC_IOSONLY) NSAttributedString *attributedContentText;
// Nullable, so an item may come with no attachment array at all.
@property(nullable, copy, NS_NONATOMIC_IOSONLY) NSArray<NSItemProvider *> *attachments;
@end

NS_CLASS_AVAILABLE(10_10, 8_0)
@interface NSExtensionContext : NSObject
@property(readonly, copy, NS_NONATOMIC_IOSONLY) NSArray *inputItems;
- (void)completeRequestReturningItems:(nullable NSArray *)items completionHandler:(void(^ __nullable)(BOOL expired))completionHandler;
@end

@protocol NSExtensionRequestHandling
@end

NS_ASSUME_NONNULL_END
