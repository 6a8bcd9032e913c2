#pragma once

// ORMIVALE_ADDRESS_SANITIZER and ORMIVALE_THREAD_SANITIZER are 1 in a build checked by
// AddressSanitizer or ThreadSanitizer, whichever compiler built it: g++ says so with
// __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang 14 only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ORMIVALE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORMIVALE_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ORMIVALE_ADDRESS_SANITIZER
#define ORMIVALE_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__)
#define ORMIVALE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORMIVALE_THREAD_SANITIZER 1
#endif
#endif
#ifndef ORMIVALE_THREAD_SANITIZER
#define ORMIVALE_THREAD_SANITIZER 0
#endif
