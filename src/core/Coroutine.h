#pragma once

// The coroutine machinery under one name, pillars::coro, whichever header the
// standard library has: <coroutine>, or the older <experimental/coroutine> of
// the libc++ the web build's compiler ships.
#if __has_include(<coroutine>)
#include <coroutine>
namespace pillars::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace pillars::coro
#else
#include <experimental/coroutine>
namespace pillars::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace pillars::coro
#endif
