/*
 * Folds input records into independent flags and answers from them whether left or right is held.
 * Key records set one of four flags; controller records go to a slot found by the controller's id.
 * A slot stays taken after its buttons are released and is freed only when the controller is gone.
 * Both directions can be held at once, and nothing here decides between them.
 */
#include "game/held_directions.hpp"

#include "base/overloaded.hpp"

#include <algorithm>
#include <variant>

namespace druvel::game {

void HeldDirections::apply(const InputEvent& event)
{
    const auto set_key = [&](Key key, bool down) {
        switch (key) {
        case Key::A:
            letter_left_ = down;
            break;
        case Key::D:
            letter_right_ = down;
            break;
        case Key::Left:
            arrow_left_ = down;
            break;
        case Key::Right:
            arrow_right_ = down;
            break;
        default:
            break;
        }
    };
    const auto set_button = [&](PadId id, PadButton button, bool down) {
        // Other buttons leave before the lookup; otherwise pressing South would take up a slot.
        if (button != PadButton::DpadLeft && button != PadButton::DpadRight) return;
        // With `down` as `take`, a release from a controller that has no slot is ignored.
        Pad* held = pad(id, down);
        if (held == nullptr) return;
        (button == PadButton::DpadLeft ? held->dpad_left : held->dpad_right) = down;
    };
    std::visit(base::Overloaded{
                   [&](const KeyDown& down) { set_key(down.key, true); },
                   [&](const KeyUp& up) { set_key(up.key, false); },
                   [&](const PadDown& down) { set_button(down.pad, down.button, true); },
                   [&](const PadUp& up) { set_button(up.pad, up.button, false); },
                   [&](const PadStick& stick) {
                       // Any lean but exactly 0 takes a slot, even 0.1, which left() and right()
                       // then disregard.
                       if (Pad* held = pad(stick.pad, stick.x != 0.0f)) held->stick_x = stick.x;
                   },
                   [&](const PadGone& gone) {
                       // The reset clears in_use as well, so the slot is free for another
                       // controller.
                       if (Pad* held = pad(gone.pad, false)) *held = Pad{};
                   },
                   [](const auto&) {},
               },
               event);
}

bool HeldDirections::left() const
{
    // The comparison is strict: a stick at -0.25 does not hold left, one at -0.26 does.
    return letter_left_ || arrow_left_ || std::ranges::any_of(pads_, [](const Pad& pad) {
               return pad.in_use && (pad.dpad_left || pad.stick_x < -stick_dead_zone);
           });
}

bool HeldDirections::right() const
{
    return letter_right_ || arrow_right_ || std::ranges::any_of(pads_, [](const Pad& pad) {
               return pad.in_use && (pad.dpad_right || pad.stick_x > stick_dead_zone);
           });
}

std::vector<PadId> HeldDirections::pads_in_use() const
{
    std::vector<PadId> ids;
    for (const Pad& slot : pads_)
        if (slot.in_use) ids.push_back(slot.id);
    return ids;
}

void HeldDirections::add_to(base::FnvHash& hash) const
{
    for (const bool held : {letter_left_, letter_right_, arrow_left_, arrow_right_})
        hash.add(held);
    // Free slots are hashed too, so the result also depends on which slot a controller sits in.
    for (const Pad& slot : pads_) {
        hash.add(slot.id);
        hash.add(slot.in_use);
        hash.add(slot.dpad_left);
        hash.add(slot.dpad_right);
        hash.add(slot.stick_x);
    }
}

// Looks for the id among the slots in use before taking a free one, so a controller never has two.
// The in_use test matters because a free slot's id is 0, which could also be a controller's
// number.
HeldDirections::Pad* HeldDirections::pad(PadId id, bool take)
{
    const auto found =
        std::ranges::find_if(pads_, [&](const Pad& pad) { return pad.in_use && pad.id == id; });
    if (found != pads_.end()) return &*found;
    if (!take) return nullptr;
    const auto free = std::ranges::find_if(pads_, [](const Pad& pad) { return !pad.in_use; });
    if (free == pads_.end()) return nullptr;
    *free = Pad{.id = id, .in_use = true};
    return &*free;
}

} // namespace druvel::game
