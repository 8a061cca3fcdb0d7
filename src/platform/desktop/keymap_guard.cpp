// Keeps SDL 2.26's Wayland keyboard from crashing the game when a compositor sends a keyboard's
// modifiers before any keymap.
//
// SDL 2.26 hands each wl_keyboard.modifiers event to xkbcommon with the state and keymap it made
// from the keyboard's keymap event, without looking whether that event has come: it updates the
// state (xkb_state_update_mask) and, on the first modifiers or a change of layout, walks the
// keymap's keys (xkb_keymap_key_for_each) to map keys to key codes. sway sends the modifiers alone
// when it gives the game's window the keyboard focus while the seat has keyboards but none in use
// (the one last typed on has gone: unplugged, or a virtual keyboard that ended), and both are then
// null: measured, the game crashed at start-up, every time, after such a keyboard went away. Later
// SDL releases skip modifiers that come without a keymap.
//
// The two functions are defined here, in the program itself, and exported from it (see
// keymap_guard.list), so the dynamic linker finds them before libxkbcommon's wherever SDL links
// libxkbcommon directly, as Debian's does. Each drops a call that has no state or keymap, and
// hands every other call to libxkbcommon unchanged. SDL then keeps its default (US) key codes
// until the keyboard's layout changes; the keymap the compositor sends with the first key brings
// the state.
//
// This file is compiled into the program only, not into the platform library that the tests link,
// and only where SDL has Wayland and links libxkbcommon (CMakeLists.txt checks SDL's
// configuration): an SDL that loads libxkbcommon at run time looks the functions up in that
// library alone, and would never reach these.
#include <dlfcn.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// libxkbcommon's own definition of the function `name` (declared as `Function`).
template <class Function> Function libxkbcommon(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" enum xkb_state_component
xkb_state_update_mask(struct xkb_state* state, xkb_mod_mask_t depressed_mods, xkb_mod_mask_t latched_mods,
                      xkb_mod_mask_t locked_mods, xkb_layout_index_t depressed_layout,
                      xkb_layout_index_t latched_layout, xkb_layout_index_t locked_layout)
{
    static const auto update_mask = libxkbcommon<decltype(&xkb_state_update_mask)>("xkb_state_update_mask");
    if (state == nullptr || update_mask == nullptr) return static_cast<enum xkb_state_component>(0);
    return update_mask(state, depressed_mods, latched_mods, locked_mods, depressed_layout, latched_layout,
                       locked_layout);
}

extern "C" void xkb_keymap_key_for_each(struct xkb_keymap* keymap, xkb_keymap_key_iter_t iter, void* data)
{
    static const auto key_for_each =
        libxkbcommon<decltype(&xkb_keymap_key_for_each)>("xkb_keymap_key_for_each");
    if (keymap == nullptr || key_for_each == nullptr) return;
    key_for_each(keymap, iter, data);
}
