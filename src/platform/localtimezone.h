#pragma once

// Without TZ the C library checks /etc/localtime again for every local-time conversion
// (mktime, localtime), and reading a member list converts the DOS date-time of every
// member: a third of a cold scan went there. Naming the same file in TZ makes the C
// library read it once; every conversion gives the same result as before. A TZ of the
// user's own stays. Call first thing in main, before any thread starts and before
// anything converts a time.
void CacheLocalTimeZone();
