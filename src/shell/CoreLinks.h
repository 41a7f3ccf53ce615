#pragma once

// Gives the core the program's windows: its notes and questions become
// message boxes, the database's waits show the wait cursor and let the
// windows paint, the index build gets its window, receipts go to the
// printer and a card about to be written is waited for in the write-wait
// window. The application object calls it when it is made.
namespace CoreLinks {

void Fill();

} // namespace CoreLinks
