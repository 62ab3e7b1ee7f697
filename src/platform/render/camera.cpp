/*
 * Publishes the camera's fields to the type registry by name and picks the camera to draw through,
 * scanning the engine's cameras afresh at each call so that a changed depth or enabled state
 * counts from the next one.
 */
#include "platform/render/camera.h"

#include "platform/core/register.h"

namespace engine {

ENGINE_REGISTER(Camera, "Camera", "") {
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("nearClip", &Camera::nearClip);
    t.field("farClip", &Camera::farClip);
    t.field("clearColor", &Camera::clearColor);
    t.field("depth", &Camera::depth);
    t.field("sky", &Camera::sky);
    t.field("skyHorizon", &Camera::skyHorizon);
    t.field("skyZenith", &Camera::skyZenith);
    t.field("fogStart", &Camera::fogStart);
    t.field("fogEnd", &Camera::fogEnd);
}

Camera* Camera::main(Engine& engine) {
    Camera* best = nullptr;
    // Only a strictly greater depth replaces the best so far: of depths 0, 2, 2 the second camera
    // wins.
    for (Camera* c : engine.findObjectsOfType<Camera>())
        if (c->isActiveAndEnabled() && (!best || c->depth > best->depth)) best = c;
    return best;
}

}  // namespace engine
