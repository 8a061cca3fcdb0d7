// Keeps SDL 2.26's Wayland keyboard from crashing when a compositor sends modifiers before any
// keymap: these two libxkbcommon functions, exported from the program (keymap_guard.list), drop a
// call without a state or keymap and pass every other on. See docs/workarounds.md.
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
