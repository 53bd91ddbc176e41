/*
 * Mixes two views by an unclamped weight: fields of view 60 and 40 at weight 0.25 give 55.
 */
#include "platform/camera/CameraPose.h"

namespace tw {

CameraPose CameraPose::Blend(const CameraPose& from, const CameraPose& to, float weight) {
    CameraPose p;
    p.position = glm::mix(from.position, to.position, weight);
    p.rotation = glm::normalize(glm::slerp(from.rotation, to.rotation, weight));
    p.fieldOfView = from.fieldOfView * (1 - weight) + to.fieldOfView * weight;
    return p;
}

}  // namespace tw
