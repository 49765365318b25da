/*
 * Translates SDL's keyboard state array into what a scene understands: a movement vector and a
 * list of held keys. Both functions only read the array passed in and keep nothing between calls,
 * so a key counts for as long as SDL reports it down.
 */
#include "sim/SceneKeys.h"

#include <utility>

namespace keyhole {

// Opposite keys cancel: D and A together give 1 - 1 = 0. The bytes are promoted to int before
// subtracting, so A alone gives -1, not 255. Diagonals are not normalised: W with D gives (1, 0,
// 1).
Vec3 HeldMove(const Uint8* state) {
    return Vec3(static_cast<float>(state[SDL_SCANCODE_D] - state[SDL_SCANCODE_A]),
                static_cast<float>(state[SDL_SCANCODE_E] - state[SDL_SCANCODE_Q]),
                static_cast<float>(state[SDL_SCANCODE_W] - state[SDL_SCANCODE_S]));
}

// The result follows the table's order, not the order of pressing, and is empty when nothing
// listed is held. The movement keys of HeldMove are absent from the table, so they never appear
// here.
std::vector<KeyCode> HeldSceneKeys(const Uint8* state) {
    static const std::pair<SDL_Scancode, KeyCode> kKeys[] = {
        {SDL_SCANCODE_C, KeyCode::C},
        {SDL_SCANCODE_F, KeyCode::F},
        {SDL_SCANCODE_H, KeyCode::H},
        {SDL_SCANCODE_I, KeyCode::I},
        {SDL_SCANCODE_J, KeyCode::J},
        {SDL_SCANCODE_K, KeyCode::K},
        {SDL_SCANCODE_L, KeyCode::L},
        {SDL_SCANCODE_M, KeyCode::M},
        {SDL_SCANCODE_O, KeyCode::O},
        {SDL_SCANCODE_R, KeyCode::R},
        {SDL_SCANCODE_U, KeyCode::U},
        {SDL_SCANCODE_V, KeyCode::V},
        {SDL_SCANCODE_X, KeyCode::X},
        {SDL_SCANCODE_Y, KeyCode::Y},
        {SDL_SCANCODE_Z, KeyCode::Z},
        {SDL_SCANCODE_0, KeyCode::Alpha0},
        {SDL_SCANCODE_3, KeyCode::Alpha3},
        {SDL_SCANCODE_4, KeyCode::Alpha4},
        {SDL_SCANCODE_5, KeyCode::Alpha5},
        {SDL_SCANCODE_6, KeyCode::Alpha6},
        {SDL_SCANCODE_7, KeyCode::Alpha7},
        {SDL_SCANCODE_8, KeyCode::Alpha8},
        {SDL_SCANCODE_9, KeyCode::Alpha9},
        {SDL_SCANCODE_SPACE, KeyCode::Space},
        {SDL_SCANCODE_RETURN, KeyCode::Return},
        {SDL_SCANCODE_BACKSPACE, KeyCode::Backspace},
        {SDL_SCANCODE_LSHIFT, KeyCode::LeftShift},
        {SDL_SCANCODE_RSHIFT, KeyCode::RightShift},
        {SDL_SCANCODE_LCTRL, KeyCode::LeftControl},
        {SDL_SCANCODE_RCTRL, KeyCode::RightControl},
        {SDL_SCANCODE_LALT, KeyCode::LeftAlt},
        {SDL_SCANCODE_RALT, KeyCode::RightAlt},
        {SDL_SCANCODE_UP, KeyCode::UpArrow},
        {SDL_SCANCODE_DOWN, KeyCode::DownArrow},
        {SDL_SCANCODE_LEFT, KeyCode::LeftArrow},
        {SDL_SCANCODE_RIGHT, KeyCode::RightArrow},
    };
    std::vector<KeyCode> held;
    for (const auto& [scancode, key] : kKeys) {
        if (state[scancode])
            held.push_back(key);
    }
    return held;
}

}  // namespace keyhole
