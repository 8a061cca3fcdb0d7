// Closing the game ends the process, whatever the main thread is doing at that moment.
//
// Normally the main thread sees the close request between two frames and ends the process at
// once. But it can only see it there: a frame that never finishes inside a library (a swap that
// never returns in the GL driver) would keep the window open forever. So the close request is
// also watched from outside the main thread:
//  - SIGINT and SIGTERM end the process with status 0 from the signal handler itself;
//  - on X11 a watcher thread looks, every few milliseconds, at the events waiting on the window's
//    own X connection, without taking any, and ends the process as soon as the window manager's
//    close request (WM_DELETE_WINDOW) is among them. It rests while the main thread draws nothing
//    and only sleeps until the next event (see rest_close_watch).
// Nothing is saved and nothing is stopped first, so ending from either place is the same as the
// main thread ending it.
#pragma once

#include "platform/native/window.hpp"

namespace druvel::platform {

// Ends the process with status 0 at once, without running destructors (the audio thread may be
// inside the mixer). Nothing needs flushing: the log writes every record through as it is made,
// and flushing from here could block behind a thread stuck writing to a full standard error.
// A fatal error already being reported keeps its failure status.
[[noreturn]] void end_process();

// Lets SIGINT and SIGTERM end the process with status 0, except a signal the game was started
// with ignored. Call before SDL starts, and tell SDL not to install its own handlers (which only
// queue a quit event for the main thread).
void end_process_on_interrupt();

// Starts the watcher thread for the window's close request where the window system allows it
// (X11); elsewhere it does nothing. A thread that cannot be created is fatal.
void watch_for_close(const Window& window);

// Tells the watcher whether the main thread now only sleeps waiting for events (a --vsync game
// whose window shows nothing): it draws no frame that could stall and wakes for the close request
// itself, so the watcher rests, without looking every few milliseconds, until the main thread is
// about to draw again. Called by the main thread; nothing happens unless the answer changes.
void rest_close_watch(bool main_thread_waits_for_events);

} // namespace druvel::platform
