#pragma once

// The app's image set, compiled in as resources (":/images/<name>.svg"), where kit::Images finds
// pictures by name.
class Assets {
public:
    Assets() = delete;
    // Registers the set; a static library's resources are not registered by themselves. Idempotent.
    static void load();
};
