// A mouse for a wlroots compositor (sway) that has none, through the compositor's virtual-pointer
// protocol (zwlr_virtual_pointer_manager_v1). Debian ships no tool for it that works (wlroots'
// own example exits before its requests leave), so this is a small client of its own; the
// protocol's two interfaces are written out below.
// Usage: wayland_pointer hold
//        wayland_pointer move|click <x> <y> <width> <height>
// hold keeps a pointer device on the seat until the tool is ended, as a plugged-in mouse is:
// clients make their own pointer object only while the seat has a pointer, and events sent
// before that are lost to them, so a pointer that came and went with each click would click
// into nothing. move moves the pointer to (x, y) of an output layout of width x height pixels
// (the headless output's size), counted from the top-left corner; click moves it there and
// clicks the left button. Both return once the compositor has handled all of it. Exit status 1
// when the compositor cannot be reached or has no virtual pointers.
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The protocol's requests in the order of their opcodes; none has an event.
const wl_interface* no_types[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message pointer_requests[] = {
    {"motion", "uff", no_types},   {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},   {"axis", "uuf", no_types},
    {"frame", "", no_types},       {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types}, {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types},
};
const wl_interface pointer_interface = {"zwlr_virtual_pointer_v1", 1, 9, pointer_requests, 0, nullptr};
const wl_interface* create_types[] = {&wl_seat_interface, &pointer_interface};
const wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", create_types},
    {"destroy", "", no_types},
};
const wl_interface manager_interface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, manager_requests, 0, nullptr};

enum PointerRequest : std::uint32_t { motion_absolute = 1, button = 2, frame = 4, destroy = 8 };
enum ManagerRequest : std::uint32_t { create_virtual_pointer = 0, destroy_manager = 1 };

constexpr std::uint32_t left_button = 0x110; // BTN_LEFT of linux/input-event-codes.h
constexpr std::uint32_t released = 0;
constexpr std::uint32_t pressed = 1;

struct Globals {
    wl_proxy* manager = nullptr;
    wl_proxy* seat = nullptr;
};

void handle_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                   std::uint32_t)
{
    auto& globals = *static_cast<Globals*>(data);
    if (std::strcmp(interface, manager_interface.name) == 0)
        globals.manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &manager_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals.seat == nullptr)
        globals.seat = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

void handle_global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registry_listener = {handle_global, handle_global_remove};

// Milliseconds of a clock that only goes forward, as pointer events carry.
std::uint32_t now_ms()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void send(wl_proxy* pointer, std::uint32_t opcode, auto... arguments)
{
    wl_proxy_marshal_flags(pointer, opcode, nullptr, 1, 0, arguments...);
}

} // namespace

int main(int argc, char** argv)
{
    const bool hold = argc == 2 && std::strcmp(argv[1], "hold") == 0;
    const bool move = argc == 6 && std::strcmp(argv[1], "move") == 0;
    const bool click = argc == 6 && std::strcmp(argv[1], "click") == 0;
    if (!hold && !move && !click) {
        std::fprintf(stderr, "usage: %s hold | move|click <x> <y> <width> <height>\n", argv[0]);
        return 2;
    }

    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot connect to the Wayland compositor\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &globals);
    wl_display_roundtrip(display);
    if (globals.manager == nullptr) {
        std::fprintf(stderr, "the compositor offers no %s\n", manager_interface.name);
        wl_display_disconnect(display);
        return 1;
    }
    wl_proxy* pointer = wl_proxy_marshal_flags(globals.manager, create_virtual_pointer, &pointer_interface, 1,
                                               0, globals.seat, nullptr);

    if (hold) {
        // Nothing to do but stay connected: this returns when the compositor goes away.
        while (wl_display_dispatch(display) != -1) {
        }
        return 0;
    }

    std::uint32_t numbers[4];
    for (int i = 0; i < 4; ++i)
        numbers[i] = static_cast<std::uint32_t>(std::strtoul(argv[i + 2], nullptr, 10));
    send(pointer, motion_absolute, now_ms(), numbers[0], numbers[1], numbers[2], numbers[3]);
    send(pointer, frame);
    if (click) {
        send(pointer, button, now_ms(), left_button, pressed);
        send(pointer, frame);
        send(pointer, button, now_ms(), left_button, released);
        send(pointer, frame);
    }
    wl_proxy_marshal_flags(pointer, destroy, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    wl_proxy_marshal_flags(globals.manager, destroy_manager, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    // The round trip returns once the compositor has handled every request before it.
    const bool handled = wl_display_roundtrip(display) >= 0;
    wl_display_disconnect(display);
    return handled ? 0 : 1;
}
