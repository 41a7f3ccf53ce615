#include "WindowLink.h"

namespace WindowLink {

Platform platform;

} // namespace WindowLink
