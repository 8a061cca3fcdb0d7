// Closing the game ends the process, whatever the main thread is doing at that moment.
//
// Normally the main thread sees the close request between two frames and ends the process at
// once. But it can only see it there: a frame that never finishes inside a library (a swap that
// never returns in the GL driver) would keep the window open forever. So the close request is
// also watched from outside the main thread:
//  - SIGINT and SIGTERM end the process from the signal handler itself (see interrupt.hpp);
//  - on X11 a watcher thread looks, every few milliseconds, at the events waiting on the window's
//    own X connection, without taking any, and ends the process as soon as the window manager's
//    close request (WM_DELETE_WINDOW) is among them. It rests while the main thread draws nothing
//    and only sleeps until the next event (see rest_close_watch).
// Each of them ends the process through base::end_after_close, as the main thread does, so
// ending from any of these places is the same.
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
