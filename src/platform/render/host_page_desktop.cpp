// On the desktop the game plays in a window of its own: there is no page to tell.
#include "platform/render/host_page.h"

namespace bm {

void tellPageStatus(const GameStatus&) {}

void tellPageFirstFrame() {}

}  // namespace bm
