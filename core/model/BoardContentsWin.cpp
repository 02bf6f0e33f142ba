/*
 * Gives the interface its out-of-line destructor and a default host-event handler that ignores
 * both arguments.
 */
#include <LxBoard/IBoardContents.h>

namespace BoardContentsInterface {

IBoardContents::~IBoardContents() = default;
void IBoardContents::OnHostEvent(int, int) {}

}  // namespace BoardContentsInterface
