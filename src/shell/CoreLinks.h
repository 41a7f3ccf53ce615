#pragma once

// Gives the core what only the platform below the windows does: the
// computer's beep, the wait cursor and the painting of the windows while the
// database waits, and the index build's window. The application object
// calls it when it is made.
namespace CoreLinks {

void fill();

} // namespace CoreLinks
