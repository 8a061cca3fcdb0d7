// The close request watched from outside the main thread, which sees it only between two frames:
// on X11 a thread peeks at the window's X connection and ends the process (base::end_after_close)
// even while a frame never comes back from the driver. See docs/workarounds.md.
#pragma once

#include "platform/sdl/window.hpp"

namespace druvel::platform {

// Starts the watcher thread for the window's close request where the window system allows it
// (X11); elsewhere it does nothing. A thread that cannot be created is fatal.
void watch_for_close(const SdlWindow& window);

// Tells the watcher whether the main thread now only sleeps waiting for events (a --vsync game
// whose window shows nothing): it draws no frame that could stall and wakes for the close request
// itself, so the watcher rests, without looking every few milliseconds, until the main thread is
// about to draw again. Called by the main thread; nothing happens unless the answer changes.
void rest_close_watch(bool main_thread_waits_for_events);

} // namespace druvel::platform
