// The application's own console header, on the include path before the
// library's: the library's headers must not pick it up.
#pragma once

inline int application_console_lines() { return 3; }
