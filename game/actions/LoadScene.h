#pragma once
#include <string>

#include "engine/Component.h"

namespace keyhole {

/// Loads a scene by its logical name, or the active scene again, through the engine's scene
/// manager; the load takes effect at the end of the frame.
class LoadScene : public Component {
    KEYHOLE_COMPONENT(LoadScene)
public:
    /// Loads the scene named `sceneName`, replacing the loaded scene.
    void LoadSceneUsingName(std::string sceneName);
    /// Loads the active scene again by its name, replacing it.
    void ReloadCurrentScene();
};

}  // namespace keyhole
