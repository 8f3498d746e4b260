/* The processor time a C test application's process has used, for checks
   that an idle application blocks instead of spinning. */
#ifndef VX_TEST_CPUTIME_H
#define VX_TEST_CPUTIME_H

#include "winapi.h"

/* Kernel plus user time in milliseconds; the low words suffice for the
   first seven minutes of a run. */
static inline unsigned CpuMilliseconds(void) {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return kernel.low / 10000 + user.low / 10000;
}

#endif
