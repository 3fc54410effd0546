#pragma once

// Raises the soft limit of open file descriptors to the hard one, so that a
// pile of connections or files held open elsewhere does not keep the program
// from opening the user's files. False when the limits could not be read or set.
bool RaiseOpenFileLimit();
